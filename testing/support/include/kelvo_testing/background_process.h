// A program that runs next to a test: an `ffmpeg -re` publisher, an
// `ffmpeg -listen 1` HTTP-FLV server, an `openssl s_server` peer, nginx.
//
//   BackgroundProcess server({"ffmpeg", "-re", "-i", file, "-f", "flv", "-listen", "1", url});
//   ASSERT_TRUE(server.waitForPort(port)) << server.output();
//   ...                                     // the destructor stops and reaps it
//
// The program starts in its own process group with standard input from
// /dev/null; its standard output and error go to one temporary file that
// output() reads back for failure messages. stop() (and the destructor) send
// SIGTERM to the whole group, SIGKILL after a grace period, and reap the program.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelvo::testing {

class BackgroundProcess {
 public:
  // Starts the program (looked up on PATH); throws std::runtime_error when it cannot.
  explicit BackgroundProcess(const std::vector<std::string>& argv);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  pid_t pid() const { return pid_; }
  const std::vector<std::string>& argv() const { return argv_; }

  // True once 127.0.0.1:port accepts a connection; false when the program
  // ends first or the time limit passes.
  bool waitForPort(uint16_t port, std::chrono::milliseconds limit = std::chrono::seconds(15));

  // The exit code (minus the signal number after a signal) once the program
  // has ended; nothing when it is still running after the limit.
  std::optional<int> waitForExit(std::chrono::milliseconds limit);

  bool running();

  // Ends the program and its group and reaps it; returns its exit code.
  // Calling it again returns the same code.
  int stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

  // Everything the program wrote to standard output and error so far.
  std::string output() const;

 private:
  bool reap(bool block);

  std::vector<std::string> argv_;
  std::filesystem::path outputFile_;
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

}  // namespace kelvo::testing
