// A private folder (mode 0700) under the system's temporary folder, removed
// with everything in it when the object goes.
//
//   TemporaryDirectory dir("engine-record");
//   auto file = dir.path() / "out.mp4";
#pragma once

#include <filesystem>
#include <string_view>

namespace kelvo::testing {

class TemporaryDirectory {
 public:
  explicit TemporaryDirectory(std::string_view namePrefix = "kelvo-test");
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kelvo::testing
