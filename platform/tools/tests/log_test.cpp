// The level store and the logger: what is written, where, and how.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "kelvo_testing/files.h"
#include "kelvo_testing/temporary_directory.h"
#include "log_files.h"
#include "zevo_tools/zevo_sdk.h"

namespace {

using namespace ZEVO::ZEVOSdk;
using zevo_tools_test::configWithFolder;
using zevo_tools_test::logFilesIn;
using zevo_tools_test::logLinesIn;

// Drives the process-wide logger through its public calls and checks the text that reaches
// standard error or the log folder. Tests of untouched defaults run in a child process; most
// others call Init on a temporary folder, log, then read the folder back. Level and sink outlive a
// test, so the CLog tests that change the level put info back. Init writes a line of its own,
// which the line counts below include.
#define LOG_AT(level, ...) CLog::GetInstance().LogA(__FILE__, __func__, __LINE__, level, "TEST", __VA_ARGS__)

// The default level and the stderr sink exist only before anything changed
// them, so these run in a freshly started copy of this program.
class FreshProcess : public ::testing::Test {
 protected:
  // The threadsafe style re-executes the test binary for the child; a plain fork would inherit the
  // level and sink set by earlier tests.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FreshProcess, LevelStartsAtInfo) {
  EXPECT_EXIT(std::exit(GetLogLevel() == E_LOG_INFO ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(FreshProcess, LinesGoToStandardErrorBeforeInit) {
  // The pattern is anchored at both ends, so this line must be the child's whole error output. The
  // function reads TestBody because gtest puts a test's body in a method of that name.
  EXPECT_EXIT(
      {
        LOG_AT(E_LOG_WARN, "before init %d %s", 42, "ok");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      R"(^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} \[[0-9]+\] W/ \[TEST\] TestBody \(log_test\.cpp:[0-9]+\) before init 42 ok
$)");
}

TEST_F(FreshProcess, LinesBelowTheDefaultLevelAreDropped) {
  // The bracketed parts cannot match a line break, so a debug or trace line ahead of the info line
  // would fail the match.
  EXPECT_EXIT(
      {
        LOG_AT(E_LOG_DEBUG, "hidden");
        LOG_AT(E_LOG_TRACE, "hidden");
        LOG_AT(E_LOG_INFO, "shown");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), R"(^[^
]* I/ \[TEST\] [^
]* shown
$)");
}

TEST(LogLevel, RoundTripsEveryValueAsGiven) {
  // 7 and -1 check that the level is stored as given, without clamping.
  for (int level : {0, 1, 2, 3, 4, 5, 7, -1}) {
    SetLogLevel(static_cast<E_LOG_LEVEL>(level));
    EXPECT_EQ(GetLogLevel(), level);
  }
}

TEST(CLog, GetInstanceIsOneObject) { EXPECT_EQ(&CLog::GetInstance(), &CLog::GetInstance()); }

TEST(CLog, WritesExactlyTheLinesAtOrAboveTheLevel) {
  kelvo::testing::TemporaryDirectory dir("zevo-tools");
  const auto config = configWithFolder(dir.path().string());
  ASSERT_TRUE(Init(&config));

  // Thresholds 0 to 4 should let through 5, 4, 3, 2 and 1 lines, 5 and 7 none, and -1 five again:
  // 20 in all, since level 5 is expected to be dropped even at -1.
  for (int current : {0, 1, 2, 3, 4, 5, 7, -1}) {
    SetLogLevel(static_cast<E_LOG_LEVEL>(current));
    for (int level = 0; level <= 5; ++level) {
      LOG_AT(static_cast<E_LOG_LEVEL>(level), "current=%d line=%d.", current, level);
    }
  }

  SetLogLevel(E_LOG_INFO);
  std::vector<std::string> expected;
  for (int current : {0, 1, 2, 3, 4, 5, 7, -1}) {
    for (int level = 0; level <= 4; ++level) {
      if (level >= current) expected.push_back("current=" + std::to_string(current) + " line=" + std::to_string(level) + ".");
    }
  }
  std::vector<std::string> written;
  const char* marks[] = {"T/", "D/", "I/", "W/", "E/"};
  for (const std::string& line : logLinesIn(dir.path())) {
    const size_t at = line.find("current=");
    if (at == std::string::npos) continue;
    written.push_back(line.substr(at));
    // Each message ends in a digit and a full stop, so "line=3." yields 3, which picks "W/".
    const int level = line[line.size() - 2] - '0';
    EXPECT_NE(line.find(std::string(" ") + marks[level] + " [TEST] "), std::string::npos) << line;
  }
  EXPECT_EQ(written, expected);
}

TEST(CLog, KeepsEachCallOnOneLineAndNeverReadsDataAsFormat) {
  kelvo::testing::TemporaryDirectory dir("zevo-tools");
  const auto config = configWithFolder(dir.path().string());
  ASSERT_TRUE(Init(&config));
  SetLogLevel(E_LOG_TRACE);

  // Tag and argument both carry format directives, which must come out as typed. The line break
  // inside the url has to become a space, so that one call cannot look like two log lines.
  CLog::GetInstance().LogA("/src/a/b/player.cpp", "ZEVOPlayer::open", 7, E_LOG_ERROR, "%s%n%p", "url:%s",
                           "http://h/%n%s\nFAKE LINE\r\n");
  CLog::GetInstance().LogA(nullptr, nullptr, 0, E_LOG_INFO, nullptr, "nulls %d", 1);
  // A null format writes nothing, and neither does the level -3 call below, although the threshold
  // is at trace.
  CLog::GetInstance().LogA("x.cpp", "f", 1, E_LOG_INFO, "TEST", nullptr);
  CLog::GetInstance().LogA("x.cpp", "f", 1, static_cast<E_LOG_LEVEL>(-3), "TEST", "negative level");
  const std::string longText(5000, 'x');
  LOG_AT(E_LOG_INFO, "long %s end", longText.c_str());
  SetLogLevel(E_LOG_INFO);

  std::vector<std::string> lines = logLinesIn(dir.path());
  ASSERT_EQ(lines.size(), 4u);  // the init line and three written calls
  EXPECT_NE(lines[1].find(" E/ [%s%n%p] ZEVOPlayer::open (player.cpp:7) url:http://h/%n%s FAKE LINE"),
            std::string::npos)
      << lines[1];
  EXPECT_EQ(lines[1].back(), 'E');
  EXPECT_NE(lines[2].find(" I/ [-] - (-:0) nulls 1"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("long " + longText + " end"), std::string::npos);
}

TEST(Init, WritesIntoADatedFileInTheFolderInsteadOfStandardError) {
  kelvo::testing::TemporaryDirectory dir("zevo-tools");
  const std::filesystem::path folder = dir.path() / "TarnVideoCloud" / "logs";
  const auto config = configWithFolder(folder.string());
  ASSERT_TRUE(Init(&config));

  ::testing::internal::CaptureStderr();
  LOG_AT(E_LOG_ERROR, "into the file");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  const auto files = logFilesIn(folder);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex(R"(zevo_tools_[0-9]{8}_[0-9]{6}\.log)")))
      << files[0];
  const auto lines = logLinesIn(folder);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("into the file"), std::string::npos);

  using std::filesystem::perms;
  // Neither folder existed before Init, so both were created by it and must carry owner rights
  // alone (0700).
  for (const auto& created : {dir.path() / "TarnVideoCloud", folder}) {
    EXPECT_EQ(std::filesystem::status(created).permissions() & perms::all, perms::owner_all) << created;
  }
  EXPECT_EQ(std::filesystem::status(files[0]).permissions() & (perms::group_all | perms::others_all), perms::none);
}

TEST(Init, FailsWithoutAUsableFolderAndKeepsLogging) {
  kelvo::testing::TemporaryDirectory dir("zevo-tools");
  const auto good = configWithFolder(dir.path().string());
  ASSERT_TRUE(Init(&good));
  kelvo::testing::writeFile(dir.path() / "plain-file", "x");

  EXPECT_FALSE(Init(nullptr));
  const auto empty = configWithFolder("");
  EXPECT_FALSE(Init(&empty));
  // A folder cannot be created beneath a regular file, so this Init fails. The log file of the
  // first Init must stay in use and also receive the line about this failure.
  const auto underFile = configWithFolder((dir.path() / "plain-file" / "logs").string());
  EXPECT_FALSE(Init(&underFile));
  LOG_AT(E_LOG_ERROR, "still logging");

  const auto lines = logLinesIn(dir.path());
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("still logging"), std::string::npos);
  EXPECT_NE(lines[lines.size() - 2].find("plain-file"), std::string::npos) << lines[lines.size() - 2];
}

TEST(Init, TreatsBackslashesAsSeparators) {
  kelvo::testing::TemporaryDirectory dir("zevo-tools");
  // On POSIX systems a backslash is an ordinary name character; without conversion this would name
  // a single folder beside the temporary one.
  const auto config = configWithFolder(dir.path().string() + "\\TarnVideoCloud\\room\\");
  ASSERT_TRUE(Init(&config));
  EXPECT_EQ(logFilesIn(dir.path() / "TarnVideoCloud" / "room").size(), 1u);
}

TEST(Init, KeepsOnlyTheNewestLogFilesOfEarlierStarts) {
  kelvo::testing::TemporaryDirectory dir("zevo-tools");
  const std::filesystem::path folder = dir.path();
  // Of these seven, days 4 to 7 are expected to remain, which makes five logs with the new one.
  for (int day = 1; day <= 7; ++day) {
    kelvo::testing::writeFile(folder / ("zevo_tools_2020010" + std::to_string(day) + "_120000.log"), "old\n");
  }
  // Not ours: kept whatever their age.
  kelvo::testing::writeFile(folder / "zevo_tools_notes.log", "x");
  kelvo::testing::writeFile(folder / "other.txt", "x");
  // The name fits the log pattern and is the oldest, but this is a directory, so it is neither
  // removed nor counted.
  std::filesystem::create_directory(folder / "zevo_tools_20000101_000000.log");

  const auto config = configWithFolder(folder.string());
  ASSERT_TRUE(Init(&config));

  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  // One unrelated file, the directory, four old logs, the new log and the notes: digits sort
  // before letters, so the notes come last.
  ASSERT_EQ(left.size(), 8u);
  EXPECT_EQ(left[0], "other.txt");
  EXPECT_EQ(left[1], "zevo_tools_20000101_000000.log");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(left[2 + i], "zevo_tools_2020010" + std::to_string(i + 4) + "_120000.log");
  EXPECT_TRUE(std::regex_match(left[6], std::regex(R"(zevo_tools_20[2-9][0-9]{5}_[0-9]{6}\.log)"))) << left[6];
  EXPECT_EQ(left[7], "zevo_tools_notes.log");
}

}  // namespace
