// posix_spawn rather than fork: tests start programs from several threads, and
// a forked child of a threaded process may only call async-signal-safe code.
#include "spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <stdexcept>

#include "kelvo_testing/process.h"

// Starts a program with posix_spawnp and turns its later wait status into one number. spawn
// returns the process id once the program has started; the caller must wait for it, or a zombie
// remains. The child gets this process's environment through environ.
extern char** environ;

namespace kelvo::testing::detail {

pid_t spawn(const std::vector<std::string>& argv, int stdoutFd, int stderrFd, bool ownProcessGroup) {
  if (argv.empty()) throw std::runtime_error("spawn: empty command");
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers refer into argv's strings, which outlive the call; posix_spawnp does not write to
  // them.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copy made by dup2 loses close-on-exec, so 1 and 2 survive into the program while a
  // close-on-exec original goes.
  posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (ownProcessGroup) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means the child's own id, so a signal can reach it and its children together.
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number and does not promise to set errno.
  if (error != 0) {
    throw std::runtime_error("cannot start " + commandLine(argv) + ": " + std::strerror(error));
  }
  return pid;
}

int exitCodeFromStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // SIGKILL gives -9, which cannot be mistaken for an exit status from 0 to 255.
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1;
}

}  // namespace kelvo::testing::detail
