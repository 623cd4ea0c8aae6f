// SPDX-License-Identifier: GPL-3.0-or-later
// Built into every test program: the build keeps its helper programs in
// libexec/zelmor/ at the top of the build tree, where a test program, two
// folders down, would not look.
#include "platform/child_process.h"

namespace {

const bool kHelperFolderSet = [] {
  zelmor::SetHelperProgramFolder(ZELMOR_HELPER_FOLDER);
  return true;
}();

}  // namespace
