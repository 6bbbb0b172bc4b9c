// Whole-file reads and writes for tests.
//
//   writeFile(dir.path() / "index.m3u8", "#EXTM3U\n");
//   EXPECT_EQ(readFile(served), readFile(original));
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvo::testing {

// The file's bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);

// Replaces the file's content; throws std::runtime_error when it cannot.
void writeFile(const std::filesystem::path& file, std::string_view content);

}  // namespace kelvo::testing
