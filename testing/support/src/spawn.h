// Starting programs without a shell; shared by runProcess and BackgroundProcess.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kelvo::testing::detail {

// Starts argv[0] (looked up on PATH) with standard input from /dev/null and
// standard output and error on the given descriptors. Throws
// std::runtime_error when the program cannot be started.
pid_t spawn(const std::vector<std::string>& argv, int stdoutFd, int stderrFd, bool ownProcessGroup);

// The exit status, or minus the signal number for a program a signal ended.
int exitCodeFromStatus(int status);

}  // namespace kelvo::testing::detail
