// Test media: one input with two video streams (two cameras) and one audio track.
#pragma once

#include <kelvo_testing/fixtures.h>

#include <filesystem>

namespace vel::test {

// Stream 0: 160x120 at 25 fps, stream 1: 320x240 at 10 fps, stream 2: AAC; 4 s, MPEG-TS.
inline std::filesystem::path twoCameras()
{
    return kelvo::testing::fixture(
        {"two-cameras", "ts",
         {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4", "-f", "lavfi", "-i",
          "testsrc2=size=320x240:rate=10:duration=4", "-f", "lavfi", "-i", "sine=duration=4", "-map", "0:v", "-map",
          "1:v", "-map", "2:a", "-c:v", "libx264", "-g", "25", "-sc_threshold", "0", "-c:a", "aac"}});
}

}  // namespace vel::test
