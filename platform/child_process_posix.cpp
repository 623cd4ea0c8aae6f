// SPDX-License-Identifier: GPL-3.0-or-later
// Child processes through POSIX: posix_spawn, a socket pair for the child's
// standard input and output, and resource limits.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>
#include <utility>

#include "platform/child_process.h"

extern char** environ;

namespace zelmor {
namespace {

std::mutex& FolderMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& ExtraFolder() {
  static std::string folder;
  return folder;
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// The running program's folder, symbolic links resolved; empty when unknown.
std::string ProgramFolder() {
  std::string path(PATH_MAX, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
    return {};
  }
  path.resize(static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attributes{};
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

// Waits until the socket is ready for `events` or the deadline passes.
bool WaitFor(int socket, short events, ChildProgram::Deadline deadline) {
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    pollfd watch{socket, events, 0};
    const int ready =
        ::poll(&watch, 1, static_cast<int>(std::min<int64_t>(left.count() + 1, INT_MAX)));
    if (ready > 0) {
      return true;  // ready, or hung up: the call that follows tells which
    }
    if (ready < 0 && errno != EINTR) {
      return false;
    }
  }
}

}  // namespace

void SetHelperProgramFolder(std::string folder) {
  const std::lock_guard lock(FolderMutex());
  ExtraFolder() = std::move(folder);
}

std::string FindHelperProgram(const std::string& name) {
  std::vector<std::string> folders;
  {
    const std::lock_guard lock(FolderMutex());
    if (!ExtraFolder().empty()) {
      folders.push_back(ExtraFolder());
    }
  }
  const std::string programFolder = ProgramFolder();
  if (!programFolder.empty()) {
    folders.push_back(programFolder);
    folders.push_back(programFolder + "/../libexec/zelmor");
  }
  for (const std::string& folder : folders) {
    const std::string path = folder + "/" + name;
    if (IsExecutableFile(path)) {
      return path;
    }
  }
  return {};
}

std::unique_ptr<ChildProgram> ChildProgram::Start(const std::string& program) {
  int ends[2];
  // A socket rather than pipes: writing to it never raises SIGPIPE in this
  // process when the child has died (MSG_NOSIGNAL).
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return nullptr;
  }
  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(&setup.actions, ends[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Whatever else this process has open stays out of the child.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  // Signals this process ignores or blocks are the child's defaults again,
  // so that its processor limit and a dead reader end it.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal : {SIGPIPE, SIGXCPU, SIGXFSZ, SIGTERM, SIGINT, SIGHUP}) {
    sigaddset(&defaults, signal);
  }
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
  const int failed =
      ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, arguments, environ);
  ::close(ends[1]);
  if (failed != 0) {
    ::close(ends[0]);
    return nullptr;
  }
  return std::unique_ptr<ChildProgram>(new ChildProgram(pid, ends[0]));
}

ChildProgram::~ChildProgram() {
  Kill();
}

void ChildProgram::Kill() {
  if (socket_ >= 0) {
    ::close(socket_);
    socket_ = -1;
  }
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
}

bool ChildProgram::Send(std::span<const uint8_t> bytes, Deadline deadline) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    if (socket_ < 0 || !WaitFor(socket_, POLLOUT, deadline)) {
      Kill();
      return false;
    }
    const ssize_t wrote =
        ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (wrote < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        continue;
      }
      Kill();
      return false;
    }
    sent += static_cast<std::size_t>(wrote);
  }
  return true;
}

bool ChildProgram::Receive(std::span<uint8_t> out, Deadline deadline) {
  std::size_t got = 0;
  while (got < out.size()) {
    if (socket_ < 0 || !WaitFor(socket_, POLLIN, deadline)) {
      Kill();
      return false;
    }
    const ssize_t read = ::recv(socket_, out.data() + got, out.size() - got, MSG_DONTWAIT);
    if (read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      continue;
    }
    if (read <= 0) {
      Kill();
      return false;
    }
    got += static_cast<std::size_t>(read);
  }
  return true;
}

bool LimitThisProcess(std::chrono::seconds processorTime, uint64_t addressSpaceBytes) {
  // The hard limit a second later: the soft one sends SIGXCPU, which kills
  // unless handled, and the hard one SIGKILL, which always does.
  const auto seconds = static_cast<rlim_t>(processorTime.count());
  const rlimit cpu{seconds, seconds + 1};
  bool done = ::setrlimit(RLIMIT_CPU, &cpu) == 0;
  if (addressSpaceBytes > 0) {
    const rlimit space{static_cast<rlim_t>(addressSpaceBytes),
                       static_cast<rlim_t>(addressSpaceBytes)};
    done = ::setrlimit(RLIMIT_AS, &space) == 0 && done;
  }
  return done;
}

}  // namespace zelmor
