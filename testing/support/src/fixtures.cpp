// Media fixtures made by the ffmpeg command and cached in the build tree.
#include "kelvo_testing/fixtures.h"

#include <cstdio>
#include <iterator>
#include <stdexcept>

#include "kelvo_testing/cached_directory.h"
#include "kelvo_testing/process.h"

namespace kelvo::testing {
namespace {

// Bumped when the way fixtures are made changes, so old caches are not reused.
constexpr const char* kRecipeVersion = "2";

// Encoders give the same bytes on every machine only without CPU-specific code
// and with a fixed thread count. FFmpeg's own DSP, scalers and encoders (AAC,
// ffv1, mpeg4, mjpeg) and the x264 and x265 libraries pick code paths by CPU,
// which may round differently; x264 and x265 split their decisions by thread
// count, ffv1 and mpeg4 their slices, and the thread count follows the cores.
// Matroska files get a random segment id unless the muxer is told to be exact.
const std::vector<std::string> kReproducibleGlobal = {"-cpuflags", "0", "-filter_threads", "1"};
const std::vector<std::string> kReproducibleOutput = {"-threads", "1", "-fflags", "+bitexact"};
struct EncoderParams {
  const char* option;
  const char* reproducible;
};
const EncoderParams kReproducibleEncoders[] = {
    {"-x264-params", "asm=0"},
    {"-x265-params", "asm=0:pools=none:frame-threads=1:lookahead-slices=0"},
};

bool isOption(const std::string& arg, const char* option) {
  const std::string name(option);
  return arg == name || arg.rfind(name + ":", 0) == 0;  // with or without a stream specifier
}

// The ffmpeg arguments without the output path: the MediaSpec's own, with the
// reproducible settings added (after its own, so that they win).
std::vector<std::string> ffmpegArguments(const MediaSpec& media) {
  std::vector<std::string> args{"-nostdin", "-hide_banner", "-loglevel", "error"};
  args.insert(args.end(), kReproducibleGlobal.begin(), kReproducibleGlobal.end());
  bool merged[std::size(kReproducibleEncoders)] = {};
  for (size_t i = 0; i < media.ffmpegArgs.size(); ++i) {
    args.push_back(media.ffmpegArgs[i]);
    for (size_t e = 0; e < std::size(kReproducibleEncoders); ++e) {
      if (isOption(media.ffmpegArgs[i], kReproducibleEncoders[e].option) && i + 1 < media.ffmpegArgs.size()) {
        args.push_back(media.ffmpegArgs[++i] + ":" + kReproducibleEncoders[e].reproducible);
        merged[e] = true;
        break;
      }
    }
  }
  args.insert(args.end(), kReproducibleOutput.begin(), kReproducibleOutput.end());
  // Unused by outputs without that encoder (ffmpeg then only warns).
  for (size_t e = 0; e < std::size(kReproducibleEncoders); ++e) {
    if (!merged[e]) args.insert(args.end(), {kReproducibleEncoders[e].option, kReproducibleEncoders[e].reproducible});
  }
  return args;
}

uint64_t fnv1a(uint64_t hash, const std::string& text) {
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash ^ 0xff;  // separates "ab","c" from "a","bc"
}

// Over the whole command, so the reproducible settings are part of the key.
std::string cacheKey(const MediaSpec& media, const std::vector<std::string>& args) {
  uint64_t hash = fnv1a(0xcbf29ce484222325ULL, kRecipeVersion);
  hash = fnv1a(hash, media.name);
  hash = fnv1a(hash, media.extension);
  for (const std::string& arg : args) hash = fnv1a(hash, arg);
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
  const std::vector<std::string> args = ffmpegArguments(media);
  const std::string key = cacheKey(media, args);
  const std::filesystem::path folder = cachedDirectory(cacheRoot, key, [&](const std::filesystem::path& work) {
    std::vector<std::string> argv{"ffmpeg"};
    argv.insert(argv.end(), args.begin(), args.end());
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
