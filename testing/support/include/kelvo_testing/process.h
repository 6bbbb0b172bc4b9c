// Runs outside programs (ffmpeg, ffprobe, openssl, nginx) from tests.
//
//   ProcessResult r = runProcess({"ffprobe", "-v", "error", path.string()});
//   ASSERT_TRUE(r.ok()) << r.describe();
//
// The argv vector is passed to the program as it stands: no shell takes part,
// so file names and URLs need no quoting. The program is looked up on PATH.
// runProcess waits for the program to end, up to the time limit, after which
// the program is killed and `timedOut` is set. For programs that keep running
// next to a test (publishers, servers) use BackgroundProcess.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace kelvo::testing {

struct ProcessResult {
  // The exit status, or minus the signal number when a signal ended the program.
  int exitCode = -1;
  bool timedOut = false;
  std::string out;
  std::string err;

  bool ok() const { return !timedOut && exitCode == 0; }
  // The command's outcome and its standard error, for failure messages.
  std::string describe() const;
};

// Throws std::runtime_error when the program cannot be started at all.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         std::chrono::milliseconds timeLimit = std::chrono::seconds(120));

// The argv vector as one readable line, for messages.
std::string commandLine(const std::vector<std::string>& argv);

}  // namespace kelvo::testing
