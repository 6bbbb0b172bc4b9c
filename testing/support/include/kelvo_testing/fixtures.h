// Media files for tests, made with the `ffmpeg` command once per build tree
// and cached (see cached_directory.h; ctest -j safe).
//
//   std::filesystem::path mp4 = h264AacMp4();
//   std::filesystem::path playlist = hlsVod();           // serve its parent folder
//   std::filesystem::path own = fixture({"gray-1s", "mp4",
//       {"-f", "lavfi", "-i", "color=c=gray:size=64x64:rate=25:duration=1", "-c:v", "libx264"}});
//
// A MediaSpec gives the ffmpeg inputs and encoding options without the output
// path; fixture() adds "-y <output>" and common quiet flags. Every fixture
// lives in a folder of its own, so an HLS playlist has its segments beside it.
// The cache key includes the arguments, so changing a MediaSpec makes a new file.
//
// Sources whose frames and samples depend only on their time stamp, so the
// same MediaSpec always gives the same pictures and sound: lavfi `testsrc2`,
// `testsrc`, `smptebars`, `smptehdbars`, `rgbtestsrc`, `color` and `sine`.
// `anoisesrc`, `life` and `cellauto` are random unless given a seed.
//
// fixture() encodes without CPU-specific code and with one thread (ffmpeg's
// -cpuflags 0, -filter_threads 1, -threads 1 and -fflags +bitexact; x264 and
// x265 without assembly and x265 without its thread pool, merged into any
// -x264-params or -x265-params of the MediaSpec), so one ffmpeg build makes the
// same bytes on every machine and core count; the settings are part of the
// cache key. Encoders may still change bytes between ffmpeg versions; compare
// decoded pictures with a tolerance, never file bytes.
//
// All ready-made fixtures are small and short, to keep the test runs fast.
// Failures throw std::runtime_error with ffmpeg's standard error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvo::testing {

struct MediaSpec {
  std::string name;                     // file name without extension
  std::string extension;                // "mp4", "m4a", "flv", "m3u8" ...
  std::vector<std::string> ffmpegArgs;  // inputs and encoding options, no output path
};

// The made (or cached) file in this build's fixture cache.
std::filesystem::path fixture(const MediaSpec& media);
// The same in another cache root (tests of the cache itself).
std::filesystem::path fixture(const MediaSpec& media, const std::filesystem::path& cacheRoot);

// 320x240 25 fps H.264 (yuv420p, a key frame every second) with AAC 44.1 kHz
// stereo (440 Hz sine), 4 s, MP4 with the index at the front. Picture: testsrc2.
std::filesystem::path h264AacMp4();

// The same content as 10 s of H.264/AAC HLS VOD: 2 s segments ("index0.ts" ...)
// cut on key frames (a key frame every 50 frames, no scene-cut key frames), a
// playlist of type VOD. Returns "<folder>/index.m3u8".
std::filesystem::path hlsVod();

// 320x240 25 fps HEVC (tagged hvc1) with AAC 44.1 kHz stereo, 4 s.
std::filesystem::path hevcMp4();

// 320x240 25 fps H.264 without an audio stream, 4 s.
std::filesystem::path videoOnlyMp4();

// AAC 44.1 kHz stereo (440 Hz sine) without a video stream, 4 s, in an .m4a file.
std::filesystem::path audioOnlyM4a();

// 321x241 25 fps H.264 with AAC, 2 s. Odd sizes cannot be coded in 4:2:0, so
// the picture is 4:4:4 (yuv444p, High 4:4:4 profile). Picture: testsrc
// (testsrc2 rounds its size down to even numbers).
std::filesystem::path oddSizeMp4();

// 320x240 25 fps H.264 (yuv420p) of one colour, 2 s, without audio. Decoded
// pixels are close to (r, g, b), within the loss of the YUV round trip.
std::filesystem::path solidColourMp4(uint8_t r, uint8_t g, uint8_t b);

}  // namespace kelvo::testing
