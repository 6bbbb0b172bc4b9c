// Sends the tools library's lines into a file of a private folder and reads them back.
#pragma once

#include <filesystem>
#include <string>

#include "kelvo_testing/files.h"
#include "kelvo_testing/temporary_directory.h"
#include "zevo_tools/sdk_config.h"

namespace zevo_player_test {

class LogCapture {
 public:
  LogCapture() {
    ZEVO::ZEVOSdk::ZEVOSdkConfig config{};
    const std::string folder = dir_.path().string();
    folder.copy(config.logFolder, sizeof config.logFolder - 1);
    initialised_ = ZEVO::ZEVOSdk::Init(&config);
  }

  bool initialised() const { return initialised_; }

  std::string Text() const {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      text += kelvo::testing::readFile(entry.path());
    }
    return text;
  }

 private:
  kelvo::testing::TemporaryDirectory dir_{"zevo-player-log"};
  bool initialised_ = false;
};

}  // namespace zevo_player_test
