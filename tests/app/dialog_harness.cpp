// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/dialog_harness.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "app/control_ids.h"
#include "generate/generate_icon.h"
#include "platform/files.h"
#include "tests/support/picture_writer.h"

namespace zelmor::testing {
namespace {

// Calls `onPaint` each time the watched widget is about to paint.
class PaintWatcher final : public QObject {
 public:
  // Parented to the watched object, so Qt deletes the watcher together with it and the test never
  // has to free it.
  PaintWatcher(QObject* parent, std::function<void()> onPaint)
      : QObject(parent), on_paint_(std::move(onPaint)) {}

  // Runs the callback before the widget handles the paint and returns false so painting still
  // happens; the callback therefore sees the text that is about to be drawn.
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      on_paint_();
    }
    return false;
  }

 private:
  std::function<void()> on_paint_;
};

// With no state function set, an empty DialogState is recorded, so the choosers and engines also
// work when no dialog is attached.
DialogState Snapshot(const std::function<DialogState()>& stateOf) {
  return stateOf ? stateOf() : DialogState{};
}

// The next scripted answer; an empty queue or an empty answer is "cancel".
template <typename T>
std::optional<T> NextAnswer(std::deque<std::optional<T>>& answers) {
  if (answers.empty()) {
    return std::nullopt;
  }
  // The answer is copied out before pop_front destroys the front element. For example, the queue
  // {nullopt, "a.png"} gives cancel on the first call, "a.png" on the second, and cancel on every
  // later call.
  const bool confirmed = answers.front().has_value();
  T value{};
  if (confirmed) {
    value = *answers.front();
  }
  answers.pop_front();
  return confirmed ? std::optional<T>(value) : std::nullopt;
}

}  // namespace

// The explicit byte count converts the whole string, so paths with Chinese characters pass between
// std::string and QString without loss in either direction.
QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), text.size());
}
std::string Utf8(const QString& text) {
  return text.toUtf8().toStdString();
}

std::optional<QString> ScriptedChoosers::ChoosePicture(QWidget* /*owner*/) {
  return NextAnswer(pictures);
}

// The proposed name is recorded before the answer is taken, so a test can check it even when the
// scripted answer is cancel.
std::optional<QString> ScriptedChoosers::ChooseOutput(QWidget* /*owner*/,
                                                      const QString& initialName) {
  proposedOutputNames.push_back(initialName);
  return NextAnswer(outputs);
}

// The initial colour is recorded for the same reason: it is kept whether or not the scripted
// answer confirms.
std::optional<COLORREF> ScriptedChoosers::ChooseColor(QWidget* /*owner*/, COLORREF initial) {
  initialColors.push_back(initial);
  return NextAnswer(colors);
}

// Nothing is shown, so the call returns at once. The dialog's state at this moment is kept with
// the message so a test can see what the boxes held when the box appeared.
void ScriptedChoosers::ShowMessageBox(QWidget* owner, const QString& text, MessageIcon icon) {
  messages.push_back({text, icon, owner, Snapshot(stateOf)});
}

// An empty input list records an empty string, and an empty depth list records 0. `during` runs
// after the call is recorded but before any result, so it observes the dialog mid-call. Without
// `result`, the real engine writes the file.
bool RecordingEngines::GenerateIconFile(const std::vector<std::string>& inputPaths,
                                        const std::string& outputPath,
                                        const LineOverlaySettings& lines,
                                        const std::vector<int32_t>& sizes,
                                        const IconOutputSettings& output) {
  calls.push_back({false, inputPaths.empty() ? std::string() : inputPaths.front(), outputPath,
                   lines, sizes, output.depths.empty() ? 0 : output.depths.front(),
                   Snapshot(stateOf), inputPaths, output});
  if (during) {
    during();
  }
  return result ? *result
                : ProgramEngines().GenerateIconFile(inputPaths, outputPath, lines, sizes, output);
}

// Recorded in the same shape as a generate call: lines disabled, no sizes, depth 0, and settings
// holding only pngMinSize. This lets one list hold both kinds of call in order.
bool RecordingEngines::OverlayLinesOnIconFile(const std::string& inputPath,
                                              const std::string& outputPath, COLORREF color,
                                              int32_t minCount, int32_t maxCount,
                                              int32_t pngMinSize) {
  IconOutputSettings settings;
  settings.pngMinSize = pngMinSize;
  calls.push_back({true,
                   inputPath,
                   outputPath,
                   LineOverlaySettings{false, minCount, maxCount, color},
                   {},
                   0,
                   Snapshot(stateOf),
                   {inputPath},
                   settings});
  if (during) {
    during();
  }
  return result ? *result
                : ProgramEngines().OverlayLinesOnIconFile(inputPath, outputPath, color, minCount,
                                                          maxCount, pngMinSize);
}

void DialogTest::SetUp() {
  // The old dialog goes first: message sinks are restored in reverse order.
  dialog_.reset();
  // Cleared before the new dialog exists, so a status painted in the previous test cannot leak
  // into this one.
  painted_status_.clear();
  dialog_ = std::make_unique<CZelmorDlg>(choosers_, engines_);
  // Set only after dialog_ is built, because State() reads the dialog's boxes.
  choosers_.stateOf = [this] { return State(); };
  engines_.stateOf = [this] { return State(); };
  QWidget* status = Item(IDC_STATIC_STATUS);
  status->installEventFilter(new PaintWatcher(
      status, [this, status] { painted_status_ = qobject_cast<QLabel*>(status)->text(); }));
  dialog_->show();
  // The tests send paint and drop events to a real window, so the dialog must be exposed before
  // any test runs.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
}

void DialogTest::TearDown() {
  // Pending awaits go first so no timer fires into the dialog after it is destroyed. The output
  // fault is cleared so it cannot carry into the next test.
  CancelAwaits();
  SetOutputFaultForTesting(std::nullopt);
  dialog_.reset();
}

void DialogTest::Click(int id) {
  QAbstractButton* button = Button(id);
  // An ASSERT here ends only this helper, not the calling test.
  ASSERT_NE(button, nullptr) << id;
  QTest::mouseClick(button, Qt::LeftButton);
}

DialogState DialogTest::State() const {
  return {Text(IDC_EDIT_INPUT), Text(IDC_EDIT_OUTPUT), Text(IDC_STATIC_STATUS), painted_status_};
}

void DialogTest::Drop(const QList<QUrl>& urls, QPoint position) {
  // File managers offer the names as plain text too, which a line edit
  // that takes drops would paste.
  QMimeData data;
  data.setUrls(urls);
  QStringList names;
  for (const QUrl& url : urls) {
    names.append(url.toString());
  }
  data.setText(names.join('\n'));
  QWindow* window = dialog_->windowHandle();
  ASSERT_NE(window, nullptr);
  // The drop is sent only after the enter event was accepted, as a window system would deliver
  // them.
  QDragEnterEvent enter(position, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  ASSERT_TRUE(enter.isAccepted()) << "the dialog refused the drag";
  QDropEvent drop(QPointF(position), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &drop);
  ASSERT_TRUE(drop.isAccepted()) << "the dialog refused the drop";
  // Lets the work queued by the drop run before the test inspects the results.
  QCoreApplication::processEvents();
}

void DialogTest::DropFiles(const QStringList& paths) {
  QList<QUrl> urls;
  for (const QString& path : paths) {
    urls.append(QUrl::fromLocalFile(path));
  }
  // The middle of the window lies in the drop area.
  Drop(urls, dialog_->rect().center());
}

QString DialogTest::MakePicture(const std::string& name) {
  const std::string path = dir_.File(name);
  // Red is x*12 (at most 228) and blue is y*20 (at most 220), so no channel spills into the next
  // one; the pixel at (19, 11) is 0xFFE400DC.
  const Bitmap picture = MakeBitmap(20, 12, [](int32_t x, int32_t y) {
    return 0xFF000000u | static_cast<uint32_t>(x * 12) << 16 | static_cast<uint32_t>(y * 20);
  });
  EXPECT_TRUE(WritePicture(picture, path, "png")) << path;
  return Utf8(path);
}

QString DialogTest::MakeIcon(const std::string& name) {
  // The source picture is named "for-<name>.png" so it cannot clash with the icon's own name. The
  // real engine, not the recording one, writes the ICO.
  const QString picture = MakePicture("for-" + name + ".png");
  const std::string path = dir_.File(name);
  EXPECT_TRUE(zelmor::GenerateIconFile(Utf8(picture), path, {}, {32, 16}, 32)) << path;
  return Utf8(path);
}

// Runs `step` from the event loop (so also inside a modal loop) until it
// returns true. Should the awaited window never come, the modal loops are
// closed so the test ends and fails instead of hanging.
namespace {

QObject& AwaitTimers() {
  // A single parent for every await timer, created on first use and owned by the application, so
  // CancelAwaits can find all of them as its children.
  static QObject* timers = new QObject(qApp);
  return *timers;
}

}  // namespace

void Await(std::function<bool()> step) {
  auto* timer = new QTimer(&AwaitTimers());
  // The counter is shared because the slot lambda is not mutable and cannot change a captured int.
  // At 5 ms a try, more than 1000 tries allows at least about five seconds.
  auto attempts = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, attempts, step = std::move(step)] {
    if (step()) {
      timer->stop();
      // deleteLater because the timer is still inside its own timeout slot.
      timer->deleteLater();
    } else if (++*attempts > 1000) {
      ADD_FAILURE() << "the awaited window did not appear";
      timer->stop();
      timer->deleteLater();
      // Closing the active popup and rejecting every visible QDialog makes each exec() loop
      // waiting on them return.
      if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
      }
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(window);
            dialog != nullptr && dialog->isVisible()) {
          dialog->reject();  // ends its exec() even when it runs without modality
        }
      }
    }
  });
  timer->start(5);
}

void CancelAwaits() {
  // The timers are deleted outright, which also stops them; findChildren searches the whole tree
  // below the parent.
  for (QTimer* timer : AwaitTimers().findChildren<QTimer*>()) {
    delete timer;
  }
}

std::vector<int> IconSizes(const QString& path) {
  const std::vector<uint8_t> bytes = ReadBytes(Utf8(path));
  std::vector<int> sizes;
  // An ICO starts with a 6-byte header whose image count is the little-endian word at bytes 4 and
  // 5.
  if (bytes.size() < 6) {
    return sizes;
  }
  const int count = bytes[4] | bytes[5] << 8;
  // Each image has a 16-byte directory entry after the header. The loop stops at the count or
  // before an entry would run past the file's end; two images need 38 bytes.
  for (int i = 0; i < count && 6 + 16 * (i + 1) <= static_cast<int>(bytes.size()); ++i) {
    const int width = bytes[6 + 16 * i];
    // The first byte of an entry is the width, where 0 stands for 256.
    sizes.push_back(width == 0 ? 256 : width);
  }
  return sizes;
}

}  // namespace zelmor::testing
