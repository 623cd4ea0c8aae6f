// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zelmor {

// Where a helper program of ours lies: beside the running program, else in
// ../libexec/zelmor/ from the running program's folder (where an install puts
// it). Empty when neither holds an executable of that name.
std::string FindHelperProgram(const std::string& name);

// Searched before the places above. Test programs live in folders of their
// own, away from where the build puts the helpers.
void SetHelperProgramFolder(std::string folder);

// A helper program running beside this one, spoken to through its standard
// input and output (its standard error is discarded). Made by posix_spawn,
// which runs nothing of ours between the fork and the exec, so it is safe in
// a process with many threads. Killed when this object goes.
class ChildProgram {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  // Nothing when there is no such program or no process to run it in.
  static std::unique_ptr<ChildProgram> Start(const std::string& program);
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;
  ~ChildProgram();

  // Sends every byte; false when the child stops reading or `deadline` passes.
  bool Send(std::span<const uint8_t> bytes, Deadline deadline);
  // Fills `out` exactly; false when the child ends its output first or
  // `deadline` passes. After a false the child is killed and every later
  // call fails.
  bool Receive(std::span<uint8_t> out, Deadline deadline);

 private:
  ChildProgram(int pid, int socket) : pid_(pid), socket_(socket) {}
  void Kill();
  int pid_;
  int socket_;
};

// Caps this process's processor time (it is killed past it) and its address
// space (allocations past it fail). For a helper, first thing, before it
// reads any input. False when a limit could not be set.
bool LimitThisProcess(std::chrono::seconds processorTime, uint64_t addressSpaceBytes);

}  // namespace zelmor
