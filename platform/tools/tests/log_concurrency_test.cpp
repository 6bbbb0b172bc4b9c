// Many threads logging at once, also while Init moves the log to another file,
// give whole lines and lose none.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <regex>
#include <thread>

#include "kelvo_testing/temporary_directory.h"
#include "log_files.h"
#include "zevo_tools/zevo_sdk.h"

namespace {

using namespace ZEVO::ZEVOSdk;

constexpr int kThreads = 8;
constexpr int kLinesPerThread = 300;

TEST(CLog, ConcurrentCallersWriteWholeLines) {
  kelvo::testing::TemporaryDirectory first("zevo-tools");
  kelvo::testing::TemporaryDirectory second("zevo-tools");
  const auto firstConfig = zevo_tools_test::configWithFolder(first.path().string());
  const auto secondConfig = zevo_tools_test::configWithFolder(second.path().string());
  ASSERT_TRUE(Init(&firstConfig));
  SetLogLevel(E_LOG_DEBUG);

  const std::string payload(400, 'p');
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Joined below, before the files are read.
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kLinesPerThread; ++i) {
        CLog::GetInstance().LogA(__FILE__, __func__, __LINE__, E_LOG_INFO, "TSAN", "thread=%d line=%d %s end", t, i,
                                 payload.c_str());
      }
    });
  }
  // Joined below: moves the log while the others write, and sets the level they read.
  threads.emplace_back([&] {
    while (!go) std::this_thread::yield();
    SetLogLevel(E_LOG_DEBUG);
    EXPECT_TRUE(Init(&secondConfig));
  });
  go = true;
  for (auto& thread : threads) thread.join();

  const std::regex whole(R"(^.* I/ \[TSAN\] .* thread=([0-9]+) line=([0-9]+) p{400} end$)");
  std::map<int, int> perThread;
  int initLines = 0;
  for (const auto* folder : {&first, &second}) {
    for (const std::string& line : zevo_tools_test::logLinesIn(folder->path())) {
      std::smatch match;
      if (std::regex_match(line, match, whole)) {
        ++perThread[std::stoi(match[1])];
      } else if (line.find("[ZEVO_TOOLS] Init") != std::string::npos) {
        ++initLines;
      } else {
        ADD_FAILURE() << "broken line: " << line;
      }
    }
  }
  EXPECT_EQ(initLines, 2);
  ASSERT_EQ(perThread.size(), static_cast<size_t>(kThreads));
  for (const auto& [thread, count] : perThread) EXPECT_EQ(count, kLinesPerThread) << "thread " << thread;
}

}  // namespace
