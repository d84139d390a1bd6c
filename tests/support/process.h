// Process facts for tests of whole programs, so those tests need no system headers.
#pragma once

namespace lumatap::test {

// The exit code behind a status from std::system or pclose; -1 when the
// program did not exit normally (a signal ended it).
int exit_code(int status);
// This test process's id, for names that must not collide between processes.
long process_id();

}  // namespace lumatap::test
