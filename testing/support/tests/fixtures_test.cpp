// The ready-made media fixtures are what their names promise, and the cache
// makes each one once.
#include "kelvo_testing/fixtures.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <fstream>
#include <functional>
#include <regex>

#include "kelvo_testing/files.h"
#include "kelvo_testing/media_probe.h"
#include "kelvo_testing/temporary_directory.h"

namespace kelvo::testing {
namespace {

// Calls the fixture functions, probes the files they return, and tests the cache behind them
// through fixture(). A table of FixtureCase rows drives the stream checks: the row's make function
// runs inside the test body, and the probed streams are compared with the rest of the row. The
// cache tests hand fixture() a temporary directory of their own, so they decide what it already
// holds. The last test makes the same media pinned to one CPU and then unpinned, in separate
// caches, and compares the bytes.
struct FixtureCase {
  const char* name;
  std::function<std::filesystem::path()> make;
  const char* videoCodec;  // "" for none
  int width;
  int height;
  const char* audioCodec;  // "" for none
  double seconds;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter; without
// it a failure would show the raw bytes of the struct.
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.name; }

class ReadyMadeFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(ReadyMadeFixture, HasTheAdvertisedStreams) {
  const FixtureCase& expected = GetParam();
  // The fixture is made here and not while the table is built, so one that throws fails its own
  // case and leaves the other rows to run.
  const std::filesystem::path file = expected.make();
  ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
  const MediaInfo info = probeMedia(file.string());

  // Encoded streams end on whole frames, so the length may be a little off: a row of 4.0 accepts
  // 3.85 to 4.15.
  EXPECT_NEAR(info.durationSeconds, expected.seconds, 0.15);
  // An empty codec name demands that the stream is absent, not merely unchecked. The audioOnlyM4a
  // row therefore expects video() to be null, and its 0 by 0 size is never compared.
  if (*expected.videoCodec != '\0') {
    // ASSERT leaves the test here, before the null pointer would be dereferenced below.
    ASSERT_NE(info.video(), nullptr);
    EXPECT_EQ(info.video()->codecName, expected.videoCodec);
    EXPECT_EQ(info.video()->width, expected.width);
    EXPECT_EQ(info.video()->height, expected.height);
  } else {
    EXPECT_EQ(info.video(), nullptr);
  }
  if (*expected.audioCodec != '\0') {
    ASSERT_NE(info.audio(), nullptr);
    EXPECT_EQ(info.audio()->codecName, expected.audioCodec);
    // Rate and channel count are the same for every row with audio, so they are not columns of the
    // table.
    EXPECT_EQ(info.audio()->sampleRate, 44100);
    EXPECT_EQ(info.audio()->channels, 2);
  } else {
    EXPECT_EQ(info.audio(), nullptr);
  }
}

// The functions are stored uncalled, so registering the tests makes no media. solidColourMp4 takes
// arguments and needs a lambda to fit the make signature. The row names become test names, so they
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    All, ReadyMadeFixture,
    ::testing::Values(FixtureCase{"h264AacMp4", h264AacMp4, "h264", 320, 240, "aac", 4.0},
                      FixtureCase{"hlsVod", hlsVod, "h264", 320, 240, "aac", 10.0},
                      FixtureCase{"hevcMp4", hevcMp4, "hevc", 320, 240, "aac", 4.0},
                      FixtureCase{"videoOnlyMp4", videoOnlyMp4, "h264", 320, 240, "", 4.0},
                      FixtureCase{"audioOnlyM4a", audioOnlyM4a, "", 0, 0, "aac", 4.0},
                      FixtureCase{"oddSizeMp4", oddSizeMp4, "h264", 321, 241, "aac", 2.0},
                      FixtureCase{"solidColourMp4", [] { return solidColourMp4(255, 0, 0); }, "h264", 320, 240, "",
                                  2.0}),
    [](const ::testing::TestParamInfo<FixtureCase>& param) { return std::string(param.param.name); });


TEST(HlsVodFixture, IsAVodPlaylistOfTwoSecondSegmentsBesideIt) {
  const std::filesystem::path playlist = hlsVod();
  EXPECT_EQ(playlist.filename(), "index.m3u8");
  const std::string text = readFile(playlist);
  EXPECT_NE(text.find("#EXT-X-PLAYLIST-TYPE:VOD"), std::string::npos) << text;
  EXPECT_NE(text.find("#EXT-X-ENDLIST"), std::string::npos) << text;

  // Group 1 is the duration and group 2 the line after it, so "#EXTINF:2.000000," followed by
  // "index0.ts" gives those two values. Excluding # keeps a following tag from being taken for a
  // file name.
  const std::regex segment(R"(#EXTINF:([0-9.]+),\s*\n([^\n#]+))");
  int segments = 0;
  // The matches point into text and the iterator refers to segment, so both must outlive the loop.
  // A default-constructed iterator marks the end.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), segment); it != std::sregex_iterator(); ++it) {
    ++segments;
    EXPECT_NEAR(std::stod((*it)[1]), 2.0, 0.05) << text;
    EXPECT_TRUE(std::filesystem::is_regular_file(playlist.parent_path() / (*it)[2].str())) << (*it)[2];
  }
  // Ten seconds in pieces of two make five. The count also catches a pattern that matches nothing,
  // when the loop body would check nothing.
  EXPECT_EQ(segments, 5) << text;
}

// The name stays "gray" for every size, so two pictures differ in their arguments alone. The cache
// tests rely on this to show that the arguments take part in choosing the file.
MediaSpec grayPicture(const std::string& size) {
  return {"gray", "mp4", {"-f", "lavfi", "-i", "color=c=gray:size=" + size + ":rate=25:duration=1", "-c:v", "libx264"}};
}

TEST(FixtureCache, SecondCallReturnsTheCachedFileWithoutMakingItAgain) {
  TemporaryDirectory cache("fixture-cache");
  const std::filesystem::path first = fixture(grayPicture("64x64"), cache.path());
  ASSERT_TRUE(std::filesystem::is_regular_file(first));
  // A file made again would lose this mark.
  { std::ofstream(first, std::ios::app) << "cached-mark"; }
  // Taken after the inner block has closed the stream, so the mark is flushed and counted in the
  // size.
  const auto size = std::filesystem::file_size(first);

  const std::filesystem::path second = fixture(grayPicture("64x64"), cache.path());
  EXPECT_EQ(second, first);
  EXPECT_EQ(std::filesystem::file_size(second), size);
  EXPECT_NE(readFile(second).find("cached-mark"), std::string::npos);
}

TEST(FixtureCache, OtherArgumentsGiveAnotherFile) {
  TemporaryDirectory cache("fixture-cache");
  const std::filesystem::path small = fixture(grayPicture("64x64"), cache.path());
  const std::filesystem::path large = fixture(grayPicture("128x96"), cache.path());
  EXPECT_NE(small, large);
  // Different paths alone would not prove different contents. The small file is probed after the
  // large one was made, so an overwrite would show as well.
  EXPECT_EQ(probeMedia(large.string()).video()->width, 128);
  EXPECT_EQ(probeMedia(small.string()).video()->width, 64);
}

TEST(FixtureCache, FailedMakeThrowsAndLeavesNoFolderBehind) {
  TemporaryDirectory cache("fixture-cache");
  const MediaSpec broken{"broken", "mp4", {"-f", "lavfi", "-i", "no_such_source", "-c:v", "libx264"}};
  EXPECT_THROW(fixture(broken, cache.path()), std::runtime_error);
  // Only folders directly in the cache count as leftovers; plain files there are accepted.
  for (const auto& entry : std::filesystem::directory_iterator(cache.path())) {
    EXPECT_FALSE(entry.is_directory()) << entry.path();
  }
  // A later good call is not blocked by the failure.
  EXPECT_TRUE(std::filesystem::is_regular_file(fixture(grayPicture("64x64"), cache.path())));
}

// Pins the calling thread, and so the programs it starts, to one CPU while alive.
class OneCpu {
 public:
  // Saves the current CPU set and pins to the lowest CPU in it: a set of 2 and 3 pins to 2. Taking
  // a fixed number such as 0 could fail, as that CPU may lie outside what the process may use.
  // Child processes inherit the mask, which is how the pin reaches the encoder.
  OneCpu() {
    sched_getaffinity(0, sizeof all_, &all_);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &all_)) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
        break;
      }
    }
  }
  // Restores the saved set also when a failed ASSERT leaves the scope early, so later tests do not
  // stay on one CPU.
  ~OneCpu() { sched_setaffinity(0, sizeof all_, &all_); }
  // A copy would lift the pin when it is destroyed, while the original still claims to hold it.
  OneCpu(const OneCpu&) = delete;
  OneCpu& operator=(const OneCpu&) = delete;
  bool pinned() const { return pinned_; }

 private:
  cpu_set_t all_{};
  bool pinned_ = false;
};

// Encoders pick their thread count from the CPUs a process may use, and their
// code paths from the CPU's features; neither may change a fixture's bytes.
TEST(FixtureCache, SameBytesOnOneCpuAsOnAll) {
  const std::vector<MediaSpec> kinds = {
      {"x264-aac", "mp4",
       {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=44100:duration=1", "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac"}},
      {"x265", "mp4",
       {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-c:v", "libx265", "-x265-params",
        "log-level=error"}},
      {"mpeg4", "avi", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-c:v", "mpeg4"}},
      {"ffv1", "mkv", {"-f", "lavfi", "-i", "testsrc=size=161x121:rate=25:duration=1", "-c:v", "ffv1"}},
  };
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  // Counts the CPUs this process may use, not those of the machine. With only one, both runs would
  // be alike and the comparison would prove nothing.
  if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "needs two CPUs to compare";
  // Two caches are needed: in a shared one the second call would return the first file, and it
  // would be compared with itself.
  TemporaryDirectory single("fixture-one-cpu");
  TemporaryDirectory every("fixture-all-cpus");
  for (const MediaSpec& media : kinds) {
    SCOPED_TRACE(media.name);
    std::filesystem::path onOne;
    {
      // The pin must end before the second fixture is made, hence the inner scope, with onOne
      // declared outside it.
      const OneCpu pin;
      ASSERT_TRUE(pin.pinned());
      onOne = fixture(media, single.path());
    }
    const std::filesystem::path onAll = fixture(media, every.path());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary files on a mismatch.
    EXPECT_TRUE(readFile(onOne) == readFile(onAll)) << onOne << " and " << onAll << " differ";
  }
}

}  // namespace
}  // namespace kelvo::testing
