// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/message_recorder.h"

namespace zelmor::testing {

// messages_ is declared before sink_, so it outlives the sink whose lambda appends to it.
MessageRecorder::MessageRecorder()
    : sink_([this](const std::string& text, MessageIcon icon) {
        messages_.push_back({text, icon});
      }) {}

}  // namespace zelmor::testing
