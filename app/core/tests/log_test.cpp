// Log line forms, level filter, the log folder's clean-up and file recovery.
#include "fake_clock.h"
#include "core/log/log.h"
#include "core/log/log_storage.h"
#include "core/log/log_utils.h"
#include "core/log/logger.h"
#include "qt_test_env.h"
#include "core/services/platform.h"
#include "core/services/app_config.h"
#include "core/services/app_paths.h"
#include "core/services/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace std::chrono_literals;

namespace {

// Exercises logging from text formatting to files on disk. Formatting helpers are compared with
// exact strings, while the fixture collects console lines and reads back what was written in the
// app's data folder. A fake clock supplies the time, so the test decides the file names and the
// moment a new file can start. Logger and storage are process-wide: the app state is reset before
// a fixture test, and the sink and level are silenced after it. File tests choose a level, then
// wait in startLogging before their first line, because the folder is opened asynchronously.
QString readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Opening for write creates an empty file and would truncate an existing one. A failed assertion
// returns from this helper only, so the calling test runs on with the failure recorded.
void touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

class LogTest : public ::testing::Test {
protected:
  void SetUp() override {
    kelvo::testing::resetAppState();
    Logger::setConsoleSink([this](const QString& line) { console << line; });
  }
  void TearDown() override {
    // The sink from SetUp captures this fixture, so it must be replaced before the fixture is
    // destroyed, or a later log line would write into a dead console list.
    Logger::setConsoleSink([](const QString&) {});
    Logger::setLogLevel(LogLevel::none);
  }
  // Sets the folder and waits until the new file is prepared there. The
  // storage outlives a test: the name of an earlier test's file, whose folder
  // the reset removed, does not count until the folder is made again.
  void startLogging(const QString& folder) {
    // A finished future is not taken as proof that the file is there, so the file name is polled
    // for separately afterwards.
    QFuture<void> set = Logger::setLogDirectory(folder);
    ASSERT_TRUE(kelvo::testing::waitFor(set));
    ASSERT_TRUE(kelvo::testing::spinUntil([] {
      const QString file = LogStorage::instance().currentFile();
      return !file.isEmpty() && QFileInfo(file).dir().exists();
    }));
  }

  // Log times and file names follow this clock. It starts at 2023-05-04 09:30:00, which is why
  // tests can expect a file named 2023-05-04_09-30-00.log.
  kelvo::testing::FakeClockGuard time;
  QStringList console;
};

}  // namespace

TEST(LogUtils, LineFormsAndTimes) {
  const QDateTime at(QDate(2023, 5, 4), QTime(9, 30, 0, 123));
  // The tag brings its own trailing space and the formatter adds another, hence two spaces before
  // the message. Only the file form ends in a newline.
  EXPECT_EQ(LogUtils::fileLine(at, LogLevel::info, "[RoomSystem] ", "start preview"),
            "2023-05-04 09:30:00.123 I/ [RoomSystem]  start preview\n");
  // With colour on, level, tag and message are each wrapped in their own escape and reset; the
  // time stays plain.
  EXPECT_EQ(LogUtils::consoleLine(at, LogLevel::error, "[Log]", "x", true),
            "2023-05-04 09:30:00.123 \x1b[35mE/\x1b[0m \x1b[36m[Log]\x1b[0m \x1b[31mx\x1b[0m");
  EXPECT_EQ(LogUtils::consoleLine(at, LogLevel::debug, "t", "x", false), "2023-05-04 09:30:00.123 D/ t x");
  // The year is not padded to four digits, while the other fields keep their leading zeros.
  EXPECT_EQ(LogUtils::formatTime(QDateTime(QDate(987, 1, 2), QTime(3, 4, 5, 6)), true), "987-01-02 03:04:05.006");
  EXPECT_EQ(LogUtils::fileName(at), "2023-05-04_09-30-00.log");
  // A map becomes compact JSON with non-ASCII text left unescaped; a plain number is just its
  // digits.
  EXPECT_EQ(LogUtils::messageText(QVariantMap{{"a", 1}, {"b", "课"}}), QString::fromUtf8("{\"a\":1,\"b\":\"课\"}"));
  EXPECT_EQ(LogUtils::messageText(42), "42");
  EXPECT_EQ(toString(LogLevel::warn), "LogLevel.warn");
}

TEST_F(LogTest, LevelFilterTable) {
  struct Case { LogLevel level; const char* written; };
  for (const Case& c : {Case{LogLevel::none, ""}, Case{LogLevel::error, "E"}, Case{LogLevel::warn, "EW"},
                        Case{LogLevel::info, "EWI"}, Case{LogLevel::debug, "EWID"}}) {
    console.clear();
    Logger::setLogLevel(c.level);
    logE("t", "E");
    logW("t", "W");
    logI("t", "I");
    logD("t", "D");
    QString written;
    // A coloured line ends in the one-letter message plus the four characters of the reset escape,
    // so the first of the last five characters is the message. This relies on the platform being
    // one with coloured lines.
    for (const QString& line : console) written += line.right(5).left(1);
    EXPECT_EQ(written, QString::fromLatin1(c.written)) << toString(c.level).toStdString();
  }
}

TEST_F(LogTest, ConsoleLinesAreColouredExceptOnIos) {
  Logger::setLogLevel(LogLevel::info);
  for (const PlatformKind kind : {PlatformKind::linux, PlatformKind::android, PlatformKind::ios}) {
    console.clear();
    Platform::setOverride(kind);
    logI("[Tag] ", "hello");
    ASSERT_EQ(console.size(), 1);
    // The escape character is looked for anywhere in the line, so a single coloured part would
    // already fail the iOS case.
    EXPECT_EQ(console[0].contains(QChar(0x1b)), kind != PlatformKind::ios) << console[0].toStdString();
    EXPECT_TRUE(console[0].endsWith("hello") || console[0].endsWith("hello\x1b[0m"));
  }
  Platform::setOverride(std::nullopt);
}

TEST_F(LogTest, CleanUpKeepsTheNewestFourLogFilesOnly) {
  const QString folder = AppPaths::dataDir();
  const QString logs = folder + "/vantro_log/";
  ASSERT_TRUE(QDir().mkpath(logs));
  const QStringList dated = {"2023-05-01_08-00-00.log", "2023-05-02_08-00-00.log", "2023-05-03_08-00-00.log",
                             "2023-05-03_09-00-00.log", "2023-05-03_10-00-00.log", "2023-05-04_08-00-00.log"};
  for (const QString& name : dated) touch(logs + name);
  // A file without a dated name and a subfolder stand beside the logs to show that the clean-up
  // leaves both alone.
  touch(logs + "notes.txt");
  ASSERT_TRUE(QDir().mkpath(logs + "archive"));
  Logger::setLogLevel(LogLevel::debug);
  startLogging(folder);
  logI("[Test] ", "first");

  // Six dated files were there: the two oldest go, four stay, and the new file makes five. Sorting
  // by name is also sorting by time, because the names run from year down to second.
  QStringList left = QDir(logs).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(left, QStringList({"2023-05-03_08-00-00.log", "2023-05-03_09-00-00.log", "2023-05-03_10-00-00.log",
                               "2023-05-04_08-00-00.log", "2023-05-04_09-30-00.log", "notes.txt"}));
  EXPECT_TRUE(QDir(logs + "archive").exists());
  // The log folder must not be readable by the group or by others.
  EXPECT_EQ(QFileInfo(logs).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
  EXPECT_TRUE(readAll(logs + "2023-05-04_09-30-00.log").endsWith(" I/ [Test]  first\n"));
}

TEST_F(LogTest, RecoversFromARemovedFileOrFolder) {
  const QString folder = AppPaths::dataDir();
  Logger::setLogLevel(LogLevel::info);
  startLogging(folder);
  const QString first = LogStorage::instance().currentFile();
  logI("t", "one");
  ASSERT_TRUE(QFile::remove(first));
  // The folder still exists, so the next line brings the file back under the same path.
  logI("t", "two");
  EXPECT_TRUE(readAll(first).endsWith(" I/ t two\n"));

  ASSERT_TRUE(QDir(folder + "/vantro_log").removeRecursively());
  // File names resolve to the second, so the clock has to move for the new file to differ from the
  // first.
  time.clock.advance(61s);
  logI("t", "lost");
  const QString second = LogStorage::instance().currentFile();
  EXPECT_NE(second, first);
  logI("t", "three");
  // The line logged while the folder was gone is not carried over: the new file holds just the
  // line that came after it.
  EXPECT_EQ(readAll(second).count('\n'), 1);
  EXPECT_TRUE(readAll(second).endsWith(" I/ t three\n"));
}

TEST_F(LogTest, AFilePastItsLimitContinuesInTheNextDatedFileAndTheNewestFiveStay) {
  const QString folder = AppPaths::dataDir();
  const QString logs = folder + "/vantro_log/";
  ASSERT_TRUE(QDir().mkpath(logs));
  for (const char* name : {"2023-05-01_08-00-00.log", "2023-05-02_08-00-00.log", "2023-05-03_08-00-00.log",
                              "2023-05-03_09-00-00.log"}) {
    touch(logs + name);
  }
  // The limit lives in the shared storage and outlasts the test, so the default is put back at the
  // end.
  LogStorage::instance().setFileSizeLimit(1000);
  Logger::setLogLevel(LogLevel::info);
  startLogging(folder);
  // The folder was made beforehand: wait for this run's own file.
  ASSERT_TRUE(kelvo::testing::spinUntil([] {
    return QFileInfo(LogStorage::instance().currentFile()).fileName() == LogUtils::fileName(Clock::instance().now());
  }));
  const QString first = LogStorage::instance().currentFile();
  // One such line takes 90 bytes: 29 for time, level and tag, 60 for the text and one for the
  // newline. Twenty lines make 1800, well past the limit of 1000.
  const QString line(60, QLatin1Char('x'));
  // Past the limit within one second, the file grows on: no second name yet.
  for (int i = 0; i < 20; ++i) logI("t", line);
  EXPECT_EQ(LogStorage::instance().currentFile(), first);
  time.clock.advance(1s);
  // The line that triggers the switch is still written to the old file; the current file has
  // changed once the call returns.
  logI("t", "last of the first file");
  const QString second = LogStorage::instance().currentFile();
  EXPECT_NE(second, first);
  logI("t", "first of the second file");
  EXPECT_TRUE(readAll(first).endsWith("last of the first file\n"));
  EXPECT_TRUE(readAll(second).endsWith(" I/ t first of the second file\n"));
  EXPECT_EQ(readAll(second).count('\n'), 1);
  // Four older files and two of this run make six, so the oldest, from 2023-05-01, is gone.
  EXPECT_EQ(QDir(logs).entryList(QDir::Files, QDir::Name),
            QStringList({"2023-05-02_08-00-00.log", "2023-05-03_08-00-00.log", "2023-05-03_09-00-00.log",
                         QFileInfo(first).fileName(), QFileInfo(second).fileName()}));

  // Each further file past the limit keeps the folder at five.
  for (int file = 0; file < 4; ++file) {
    // Each round fills the current file past the limit, then one line a second later moves on to
    // the next. Four rounds bring this run to six files, so its first one drops out of the newest
    // five.
    for (int i = 0; i < 20; ++i) logI("t", line);
    time.clock.advance(1s);
    logI("t", line);
  }
  logI("t", "in the newest file");
  const QStringList left = QDir(logs).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(left.size(), 5);
  EXPECT_FALSE(left.contains(QFileInfo(first).fileName()));
  EXPECT_EQ(left.last(), QFileInfo(LogStorage::instance().currentFile()).fileName());
  LogStorage::instance().setFileSizeLimit(LogStorage::defaultFileSizeLimit);
}

TEST_F(LogTest, SetLogLevelOpensTheFolderAndLogsIt) {
  QFuture<void> done = setLogLevel(LogLevel::info);
  // The level applies as soon as the call returns; only opening the folder is left to the future.
  EXPECT_EQ(Logger::logLevel(), LogLevel::info);
  ASSERT_TRUE(kelvo::testing::waitFor(done));
  EXPECT_TRUE(Logger::isWriteToFile());
  ASSERT_FALSE(console.isEmpty());
  EXPECT_TRUE(console.last().contains("log dir: " + AppPaths::dataDir()));
  logD("t", "dropped");
  logI("t", "kept");
  // The future may finish before a file name is set, so the line whose file is read back is logged
  // after this wait.
  ASSERT_TRUE(kelvo::testing::spinUntil([] { return !LogStorage::instance().currentFile().isEmpty(); }));
  logI("t", "kept");
  EXPECT_FALSE(readAll(LogStorage::instance().currentFile()).contains("dropped"));
}
