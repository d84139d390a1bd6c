#include "process.h"

#include <sys/wait.h>
#include <unistd.h>

namespace lumatap::test {

int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
long process_id() { return static_cast<long>(getpid()); }

}  // namespace lumatap::test
