// Running programs: output, exit codes, time limits and background peers.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "kelvo_testing/background_process.h"
#include "kelvo_testing/ports.h"
#include "kelvo_testing/process.h"

namespace kelvo::testing {
namespace {

using namespace std::chrono_literals;

// Runs short shell commands and tools in two ways: runProcess returns once the program has ended,
// with its output and exit code, while BackgroundProcess leaves it running beside the test until
// it exits or is stopped. Both report a normal exit by its code and death by a signal as the
// negative signal number. The tests use programs whose output or lifetime is known beforehand, so
// the expected values can be exact.
TEST(RunProcess, CapturesBothStreamsAndTheExitCode) {
  const ProcessResult result = runProcess({"sh", "-c", "echo out; echo err >&2; exit 3"});
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.out, "out\n");
  EXPECT_EQ(result.err, "err\n");
}

TEST(RunProcess, PassesArgumentsWithoutAShell) {
  // printf repeats its format for each argument, so every argument ends in its own bar. Had "a b"
  // been split, an extra bar would appear between the letters.
  const ProcessResult result = runProcess({"printf", "%s|", "a b", "$HOME;*", "'\""});
  ASSERT_TRUE(result.ok()) << result.describe();
  EXPECT_EQ(result.out, "a b|$HOME;*|'\"|");
}

TEST(RunProcess, CollectsLargeOutputOfBothStreams) {
  // Both amounts exceed the usual 64 KiB pipe buffer. A reader that drained one stream to its end
  // before touching the other could leave the program blocked on a full pipe.
  const ProcessResult result = runProcess({"sh", "-c", "head -c 300000 /dev/zero; head -c 200000 /dev/zero >&2"});
  ASSERT_TRUE(result.ok()) << result.describe();
  EXPECT_EQ(result.out.size(), 300000u);
  EXPECT_EQ(result.err.size(), 200000u);
}

TEST(RunProcess, KillsAProgramThatOutlivesItsTimeLimit) {
  const ProcessResult result = runProcess({"sleep", "30"}, 100ms);
  EXPECT_TRUE(result.timedOut);
  EXPECT_EQ(result.exitCode, -SIGKILL);
}

TEST(RunProcess, ThrowsForAMissingProgram) {
  EXPECT_THROW(runProcess({"kelvo-no-such-program"}), std::runtime_error);
  EXPECT_THROW(runProcess({}), std::runtime_error);
}

TEST(CommandLine, QuotesWhatAShellWouldSplit) {
  // A quote cannot be escaped inside single quotes, so the text closes them, adds \' and opens
  // them again.
  EXPECT_EQ(commandLine({"ffmpeg", "-i", "a b.mp4", "it's"}), R"(ffmpeg -i 'a b.mp4' 'it'\''s')");
}

TEST(BackgroundProcess, ReportsExitCodeAndOutput) {
  BackgroundProcess process({"sh", "-c", "echo hello; echo oops >&2; exit 4"});
  EXPECT_EQ(process.waitForExit(10s), 4);
  EXPECT_FALSE(process.running());
  EXPECT_EQ(process.output(), "hello\noops\n");
  // stop() after the program has ended returns the same code again.
  EXPECT_EQ(process.stop(), 4);
}

TEST(BackgroundProcess, StopEndsTheProgramAndItsChildren) {
  // The shell has two sleeping children, so ending the shell alone would leave them running.
  BackgroundProcess process({"sh", "-c", "sleep 60 & sleep 60; wait"});
  EXPECT_FALSE(process.waitForExit(50ms).has_value());
  EXPECT_TRUE(process.running());
  EXPECT_EQ(process.stop(), -SIGTERM);
  EXPECT_FALSE(process.running());
  // The children got the signal too: the group empties.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Signal 0 delivers nothing and only tests for existence, and a negative pid addresses the whole
  // process group. Polling is needed because killed children still count until they have been
  // reaped.
  while (::kill(-process.pid(), 0) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_NE(::kill(-process.pid(), 0), 0);
}

TEST(BackgroundProcess, WaitForPortFailsFastWhenTheProgramEnds) {
  BackgroundProcess process({"sh", "-c", "exit 0"});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(process.waitForPort(freeLoopbackPort(), 60s));
  // Half of the 60 s limit: a return before that cannot be the timeout, so it must come from
  // noticing the exit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST(BackgroundProcess, WaitsForAListeningPeer) {
  const uint16_t port = freeLoopbackPort();
  // Nothing may listen yet, or the wait below could succeed without the new server.
  EXPECT_FALSE(portAcceptsConnections(port));
  BackgroundProcess server({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                            "testsrc2=size=64x64:rate=10", "-c:v", "mpeg4", "-f", "flv", "-listen", "1",
                            "http://127.0.0.1:" + std::to_string(port) + "/live.flv"});
  ASSERT_TRUE(server.waitForPort(port)) << server.output();
}

TEST(RunProcess, ThreadsStartProgramsConcurrently) {
  std::vector<std::thread> threads;
  // Sized before the threads start, so each writes to its own element, nothing is reallocated and
  // no lock is needed.
  std::vector<ProcessResult> results(8);
  for (size_t i = 0; i < results.size(); ++i) {
    // Joined below, before the results are read.
    threads.emplace_back([&results, i] { results[i] = runProcess({"sh", "-c", "echo " + std::to_string(i)}); });
  }
  for (auto& thread : threads) thread.join();
  for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i].out, std::to_string(i) + "\n");
}

}  // namespace
}  // namespace kelvo::testing
