// Media fixtures made by the ffmpeg command and cached in the build tree.
#include "kelvo_testing/fixtures.h"

#include <cstdio>
#include <stdexcept>

#include "kelvo_testing/cached_directory.h"
#include "kelvo_testing/process.h"

namespace kelvo::testing {
namespace {

// Bumped when the way fixtures are made changes, so old caches are not reused.
constexpr const char* kRecipeVersion = "1";

uint64_t fnv1a(uint64_t hash, const std::string& text) {
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash ^ 0xff;  // separates "ab","c" from "a","bc"
}

std::string cacheKey(const MediaSpec& media) {
  uint64_t hash = fnv1a(0xcbf29ce484222325ULL, kRecipeVersion);
  hash = fnv1a(hash, media.name);
  hash = fnv1a(hash, media.extension);
  for (const std::string& arg : media.ffmpegArgs) hash = fnv1a(hash, arg);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return media.name + "-" + hex;
}

std::vector<std::string> lavfi(const std::string& source) { return {"-f", "lavfi", "-i", source}; }

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<std::string> testPicture(int seconds) {
  return lavfi("testsrc2=size=320x240:rate=25:duration=" + std::to_string(seconds));
}

std::vector<std::string> testTone(int seconds) {
  return lavfi("sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds));
}

const std::vector<std::string> kH264 = {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "25"};
const std::vector<std::string> kAacStereo = {"-c:a", "aac", "-b:a", "96k", "-ac", "2", "-ar", "44100"};
const std::vector<std::string> kMp4 = {"-movflags", "+faststart"};

}  // namespace

std::filesystem::path fixture(const MediaSpec& media) { return fixture(media, defaultCacheRoot()); }

std::filesystem::path fixture(const MediaSpec& media, const std::filesystem::path& cacheRoot) {
  if (media.name.empty() || media.extension.empty()) throw std::invalid_argument("a fixture needs a name and an extension");
  const std::string fileName = media.name + "." + media.extension;
  const std::filesystem::path folder = cachedDirectory(cacheRoot, cacheKey(media), [&](const std::filesystem::path& work) {
    std::vector<std::string> argv{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error"};
    argv.insert(argv.end(), media.ffmpegArgs.begin(), media.ffmpegArgs.end());
    argv.push_back("-y");
    argv.push_back((work / fileName).string());
    const ProcessResult result = runProcess(argv);
    if (!result.ok()) {
      throw std::runtime_error("fixture " + fileName + ": " + commandLine(argv) + " failed: " + result.describe());
    }
  });
  return folder / fileName;
}

std::filesystem::path h264AacMp4() {
  return fixture({"h264-aac-320x240-4s", "mp4", concat({testPicture(4), testTone(4), kH264, kAacStereo, kMp4})});
}

std::filesystem::path hlsVod() {
  return fixture({"index", "m3u8",
                  concat({testPicture(10), testTone(10), kH264, kAacStereo,
                          {"-g", "50", "-keyint_min", "50", "-sc_threshold", "0", "-f", "hls", "-hls_time", "2",
                           "-hls_playlist_type", "vod"}})});
}

std::filesystem::path hevcMp4() {
  return fixture({"hevc-aac-320x240-4s", "mp4",
                  concat({testPicture(4), testTone(4),
                          {"-c:v", "libx265", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-x265-params",
                           "log-level=error:keyint=25", "-tag:v", "hvc1"},
                          kAacStereo, kMp4})});
}

std::filesystem::path videoOnlyMp4() {
  return fixture({"h264-320x240-4s-video-only", "mp4", concat({testPicture(4), kH264, kMp4})});
}

std::filesystem::path audioOnlyM4a() {
  return fixture({"aac-44100-stereo-4s", "m4a", concat({testTone(4), kAacStereo, kMp4})});
}

std::filesystem::path oddSizeMp4() {
  return fixture({"h264-aac-321x241-2s", "mp4",
                  concat({lavfi("testsrc=size=321x241:rate=25:duration=2"), testTone(2),
                          {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv444p", "-g", "25"}, kAacStereo,
                          kMp4})});
}

std::filesystem::path solidColourMp4(uint8_t r, uint8_t g, uint8_t b) {
  char colour[7];
  std::snprintf(colour, sizeof colour, "%02x%02x%02x", r, g, b);
  return fixture({std::string("colour-") + colour + "-320x240-2s", "mp4",
                  concat({lavfi(std::string("color=c=0x") + colour + ":size=320x240:rate=25:duration=2"), kH264, kMp4})});
}

}  // namespace kelvo::testing
