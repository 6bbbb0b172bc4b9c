// Runs a program to its end with a time limit, collecting both output streams.
#include "kelvo_testing/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "spawn.h"

namespace kelvo::testing {
namespace {

// Starts a program through detail::spawn with its two output streams on separate pipes, and
// collects both until they close or the time limit passes. runProcess polls the two read ends
// together, so a program that fills one pipe is not stuck while the other is being read. It then
// reaps the program and stores its exit code. commandLine and describe turn a command and its
// result into text for error messages.
class Pipe {
 public:
  Pipe() {
    // Close-on-exec keeps programs started by other threads from inheriting a write end, which
    // would delay the end of the stream until they exit too.
    if (pipe2(fds_.data(), O_CLOEXEC) != 0) {
      throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    }
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int readEnd() const { return fds_[0]; }
  int writeEnd() const { return fds_[1]; }
  void closeRead() { closeFd(fds_[0]); }
  void closeWrite() { closeFd(fds_[1]); }

 private:
  static void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    // Marks the end as closed, so the destructor does not close the number again after closeWrite.
    fd = -1;
  }
  std::array<int, 2> fds_{-1, -1};
};

// Appends what is readable; false once the writer has closed its end.
bool drain(int fd, std::string& into) {
  char buffer[16384];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<size_t>(n));
    return true;
  }
  // An interrupted or empty read leaves the stream open; end of file and other errors finish it.
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

}  // namespace

std::string commandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& arg : argv) {
    if (!line.empty()) line += ' ';
    // An empty argument is quoted too and shows as '' instead of vanishing from the line.
    const bool plain = !arg.empty() && arg.find_first_of(" \t\n'\"\\$;&|<>()*?") == std::string::npos;
    if (plain) {
      line += arg;
    } else {
      line += '\'';
      // A quote cannot be escaped inside single quotes, so it closes, escapes and reopens them:
      // it's becomes 'it'\''s'.
      for (char c : arg) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
      line += '\'';
    }
  }
  return line;
}

std::string ProcessResult::describe() const {
  std::string text = timedOut ? "timed out" : "exit code " + std::to_string(exitCode);
  if (!err.empty()) text += "; stderr:\n" + err;
  return text;
}

ProcessResult runProcess(const std::vector<std::string>& argv, std::chrono::milliseconds timeLimit) {
  Pipe out;
  Pipe err;
  const pid_t pid = detail::spawn(argv, out.writeEnd(), err.writeEnd(), false);
  // While the parent holds a write end, its own read end never reports end of file, and the loop
  // would run to the time limit.
  out.closeWrite();
  err.closeWrite();

  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  bool outOpen = true;
  bool errOpen = true;
  while (outOpen || errOpen) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // Output read so far is kept. The kill usually shows up as exit code -9.
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    // poll skips a negative descriptor and reports 0 for it, so a finished stream is not read
    // again.
    std::array<pollfd, 2> fds{pollfd{outOpen ? out.readEnd() : -1, POLLIN, 0},
                              pollfd{errOpen ? err.readEnd() : -1, POLLIN, 0}};
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    // Tests for more than POLLIN because a writer that closes without data may raise only POLLHUP;
    // ignoring it would spin the loop.
    if (fds[0].revents != 0) outOpen = drain(out.readEnd(), result.out);
    if (fds[1].revents != 0) errOpen = drain(err.readEnd(), result.err);
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = detail::exitCodeFromStatus(status);
  return result;
}

}  // namespace kelvo::testing
