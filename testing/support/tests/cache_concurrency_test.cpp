// Threads asking for the same cached fixture at once get one finished file,
// made once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kelvo_testing/cached_directory.h"
#include "kelvo_testing/files.h"
#include "kelvo_testing/fixtures.h"
#include "kelvo_testing/media_probe.h"
#include "kelvo_testing/temporary_directory.h"

namespace kelvo::testing {
namespace {

// Races this many threads through cachedDirectory and fixture and checks that they all end with
// the same finished result. Both race tests hold their threads at the go flag so that the calls
// start close together, then join them and look at the returned paths and the cache folder. A last
// test checks which keys are refused.
constexpr int kThreads = 6;

TEST(CachedDirectory, ConcurrentCallersShareOneMake) {
  TemporaryDirectory cache("cache-race");
  std::atomic<int> makes{0};
  std::atomic<bool> go{false};
  // Sized up front so that each thread writes its own element without a lock; growing the vector
  // from the threads would be a race.
  std::vector<std::filesystem::path> results(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // Joined below, before the results are read.
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      results[static_cast<size_t>(i)] = cachedDirectory(cache.path(), "shared", [&](const std::filesystem::path& dir) {
        // Atomic because, if the cache let several callers make the entry, they would count at the
        // same time.
        ++makes;
        writeFile(dir / "payload", "made once");
      });
    });
  }
  go = true;
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(makes, 1);
  // A caller given a temporary folder instead of the final one would fail here.
  for (const auto& result : results) EXPECT_EQ(result, cache.path() / "shared");
  EXPECT_TRUE(std::filesystem::is_regular_file(cache.path() / "shared" / "payload"));
}

TEST(Fixture, ConcurrentCallsGiveOneValidFile) {
  TemporaryDirectory cache("fixture-race");
  const MediaSpec media{"race", "mp4",
                       {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25:duration=1", "-c:v", "libx264"}};
  std::atomic<bool> go{false};
  std::vector<std::filesystem::path> results(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // Joined below, before the results are read.
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      results[static_cast<size_t>(i)] = fixture(media, cache.path());
    });
  }
  go = true;
  for (auto& thread : threads) thread.join();

  for (const auto& result : results) EXPECT_EQ(result, results.front());
  // Probing shows that the shared file is complete, readable video; the width of 96 comes from
  // size=96x64 in the spec.
  const MediaInfo info = probeMedia(results.front().string());
  ASSERT_NE(info.video(), nullptr);
  EXPECT_EQ(info.video()->width, 96);
  int folders = 0;
  for (const auto& entry : std::filesystem::directory_iterator(cache.path())) {
    if (entry.is_directory()) ++folders;
  }
  EXPECT_EQ(folders, 1);  // no temporary folder left behind
}

TEST(CachedDirectory, RefusesKeysThatAreNotPlainNames) {
  TemporaryDirectory cache("cache-keys");
  // One key for each refusal: empty, leading out of the cache, holding a separator, starting with
  // a dot.
  for (const char* key : {"", "../up", "a/b", ".hidden"}) {
    EXPECT_THROW(cachedDirectory(cache.path(), key, [](const std::filesystem::path&) {}), std::invalid_argument)
        << key;
  }
}

}  // namespace
}  // namespace kelvo::testing
