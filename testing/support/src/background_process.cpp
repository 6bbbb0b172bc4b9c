// A program running beside a test, stopped and reaped by its owner.
#include "kelvo_testing/background_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "kelvo_testing/files.h"
#include "kelvo_testing/ports.h"
#include "spawn.h"

namespace kelvo::testing {
namespace {

// This is the longest pause between two looks at the program in waitForPort and waitForExit, so
// either may notice a change about 10 ms late.
constexpr auto kPollInterval = std::chrono::milliseconds(10);

}  // namespace

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv) : argv_(argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-process-XXXXXX.log").string();
  // The 4 is the length of ".log", the suffix mkostemps leaves alone. It writes the chosen name
  // into pattern itself, so outputFile_ can only be set afterwards.
  const int fd = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(std::string("cannot create an output file: ") + std::strerror(errno));
  outputFile_ = pattern;
  try {
    pid_ = detail::spawn(argv_, fd, fd, true);
  } catch (...) {
    ::close(fd);
    // A constructor that throws gets no destructor call, so the file has to be removed here.
    std::filesystem::remove(outputFile_);
    throw;
  }
  ::close(fd);
}

BackgroundProcess::~BackgroundProcess() {
  stop();
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove(outputFile_, ignored);
}

// Collects the exit status once and keeps it in exitCode_. After that neither waitpid nor kill may
// use pid_ again, since the system can give the number to another process.
bool BackgroundProcess::reap(bool block) {
  if (exitCode_) return true;
  int status = 0;
  pid_t done = 0;
  do {
    done = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == pid_) {
    exitCode_ = detail::exitCodeFromStatus(status);
    return true;
  }
  return false;
}

bool BackgroundProcess::running() { return !reap(false); }

// Gives up early when the program exits, and tries the port before looking at the clock, so a zero
// limit still gets one attempt.
bool BackgroundProcess::waitForPort(uint16_t port, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (running()) {
    if (portAcceptsConnections(port)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return false;
}

std::optional<int> BackgroundProcess::waitForExit(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!reap(false)) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
  return exitCode_;
}

// Asks with SIGTERM, waits up to the grace period, then uses SIGKILL, which cannot be caught, so
// the blocking reap comes to an end. Once an exit code is stored, further calls send no signal and
// return that code.
int BackgroundProcess::stop(std::chrono::milliseconds grace) {
  if (!exitCode_) {
    // The whole group, so that helpers the program started (nginx workers) go too.
    ::kill(-pid_, SIGTERM);
    if (!waitForExit(grace)) {
      ::kill(-pid_, SIGKILL);
      reap(true);
    }
  }
  return *exitCode_;
}

std::string BackgroundProcess::output() const { return readFile(outputFile_); }

}  // namespace kelvo::testing
