// What the engine benchmarks share: the 1080p file, its packets, and child-process timing.
#pragma once

#include <kelvo_testing/nginx_server.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine_bench {

// A file made by `ffmpeg -v error -y <args> <file>` once per build tree and
// kept under the benchmarks' media folder as `name`.
std::filesystem::path madeFile(const std::string& name, const std::vector<std::string>& ffmpegArgs);

// An HLS VOD made by `ffmpeg -v error -y <args> -f hls <folder>/index.m3u8` once
// per build tree, its segments beside the playlist under the media folder's
// `name`; returns the playlist.
std::filesystem::path madeHls(const std::string& name, const std::vector<std::string>& ffmpegArgs);

// 1920x1080 25 fps H.264 (one key frame per second) with 44.1 kHz stereo AAC,
// `seconds` long, as MPEG-TS.
std::filesystem::path fullHdFile(int seconds);

// 320x240 25 fps H.264, black but for one white picture at the start of every
// second, with 44.1 kHz stereo AAC that is silent but for a 1 kHz beep of
// 100 ms starting with each white picture; `seconds` long, as MPEG-TS.
std::filesystem::path flashAndBeepFile(int seconds);
// The same cut into a video-on-demand HLS playlist of 2 s segments: the
// folder holding "index.m3u8".
std::filesystem::path flashAndBeepHls(int seconds);

struct Packet {
    uint32_t type;  // writeStream type: 1 H.264, 3 AAC
    std::string bytes;
    int64_t pts;  // ms
    int64_t dts;  // ms
    int32_t key;
    bool video() const { return type == 1; }
};

std::vector<Packet> readPackets(const std::filesystem::path& file);

// A 10-minute 640x360 25 fps H.264 + AAC lesson as an HLS VOD (6 s segments),
// made with the ffmpeg command at full speed once per build tree, served by a local nginx for
// as long as the object lives.
struct ServedLesson {
    ServedLesson();
    std::unique_ptr<kelvo::testing::NginxServer> nginx;
    std::string url;
};

struct ProcessCost {
    double wallSeconds = 0;
    double cpuSeconds = 0;  // user + system of the child
    int exitCode = -1;
};

// Runs a program (looked up on PATH) to its end, output discarded.
ProcessCost runProcess(const std::vector<std::string>& argv);

// User + system seconds of this process so far.
double processCpuSeconds();
// Resident set size of this process, bytes.
int64_t residentBytes();

}  // namespace engine_bench
