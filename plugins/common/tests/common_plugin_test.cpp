// "coreOnAppStart" through the codec: replies, the tools level and the log folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "application_data_folder.h"
#include "kelvo_testing/files.h"
#include "kelvo_testing/temporary_directory.h"
#include "toolkit/messenger_hub.h"
#include "toolkit/plugin_registrar.h"
#include "toolkit/queued_task_runner.h"
#include "toolkit/standard_method_codec.h"
#include "toolkit/texture_store.h"
#include "vantro_common_plugin/vantro_common_plugin_registration.h"
#include "zevo_tools/log.h"

namespace vantro_common_plugin {
namespace {

namespace fs = std::filesystem;
using toolkit::EncodableMap;
using toolkit::EncodableValue;

class CommonPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    ::setenv("HOME", home.path().c_str(), 1);
    ZEVO::ZEVOSdk::SetLogLevel(ZEVO::ZEVOSdk::E_LOG_WARN);
    VantroCommonPluginRegisterWithRegistrar(registrar.ref());
  }

  // The raw reply: empty for not implemented.
  std::vector<uint8_t> Call(const std::string& method, const EncodableValue& arguments) {
    std::vector<uint8_t> reply{0xff};
    hub.application().Send("com.zevocast.common",
                           toolkit::StandardMethodCodec::EncodeMethodCall(toolkit::MethodCall(method, arguments)),
                           [&reply](std::vector<uint8_t> bytes) { reply = std::move(bytes); });
    runner.RunPending();
    return reply;
  }
  static std::vector<uint8_t> BadArguments() {
    return toolkit::StandardMethodCodec::EncodeErrorEnvelope("Bad Arguments", "Null constraints arguments received");
  }
  static std::vector<uint8_t> Null() { return toolkit::StandardMethodCodec::EncodeSuccessEnvelope(); }
  static EncodableMap Start(EncodableValue level, std::string folder = "logs") {
    return {{"appId", "app%d"}, {"appVer", "1.2.3"}, {"logLevel", level}, {"ops", EncodableMap{{"logFolder", folder}}}};
  }
  // The text of the tools library's log files in a folder.
  static std::string LogText(const fs::path& folder) {
    std::string text;
    if (!fs::is_directory(folder)) return text;
    for (const auto& entry : fs::directory_iterator(folder)) text += kelvo::testing::readFile(entry.path());
    return text;
  }

  kelvo::testing::TemporaryDirectory home{"common-plugin"};
  toolkit::QueuedTaskRunner runner;
  toolkit::MessengerHub hub{runner};
  toolkit::TextureStore textures{runner};
  toolkit::PluginRegistrar registrar{hub.native(), textures, runner};
};

TEST_F(CommonPlugin, RepliesForArgumentsAndMethodNames) {
  EXPECT_EQ(Call("coreOnAppStart", EncodableMap{}), BadArguments());
  EXPECT_EQ(Call("coreOnAppStart", EncodableValue()), BadArguments()) << "absent counts as an empty map";
  EXPECT_EQ(Call("coreOnAppStart", "text"), BadArguments());
  EXPECT_EQ(Call("other", "text"), BadArguments());
  EXPECT_EQ(Call("other", EncodableValue()), std::vector<uint8_t>{});
  EXPECT_EQ(Call("other", EncodableMap{{"appId", "a"}}), std::vector<uint8_t>{});
  EXPECT_EQ(ZEVO::ZEVOSdk::GetLogLevel(), ZEVO::ZEVOSdk::E_LOG_WARN) << "the tools library is not touched";
  EXPECT_FALSE(fs::exists(home.path() / "data"));
}

TEST_F(CommonPlugin, LevelsZeroOneTwoAndFourPassEverythingElseSwitchesLoggingOff) {
  const struct {
    EncodableValue sent;
    int tools_level;
  } cases[] = {{int32_t{0}, 0},  {int32_t{1}, 1}, {int32_t{2}, 2},      {int32_t{3}, 5},
               {int32_t{4}, 4},  {int32_t{5}, 5}, {int32_t{6}, 5},      {int32_t{7}, 5},
               {int32_t{-1}, 5}, {int64_t{2}, 5}, {EncodableValue(), 5}};
  for (const auto& c : cases) {
    ZEVO::ZEVOSdk::SetLogLevel(ZEVO::ZEVOSdk::E_LOG_WARN);
    EXPECT_EQ(Call("coreOnAppStart", Start(c.sent)), Null());
    EXPECT_EQ(ZEVO::ZEVOSdk::GetLogLevel(), c.tools_level) << toolkit::ToDebugString(c.sent);
  }
}

TEST_F(CommonPlugin, StartsTheToolsLibraryInTheDataFolder) {
  EXPECT_EQ(Call("coreOnAppStart", Start(int32_t{2})), Null());
  const fs::path folder = home.path() / "data" / "TarnVideoCloud" / "logs";
  EXPECT_TRUE(fs::is_directory(folder));
  ZEVO::ZEVOSdk::CLog::GetInstance().LogA(__FILE__, "test", __LINE__, ZEVO::ZEVOSdk::E_LOG_ERROR, "T", "after start");
  const std::string text = LogText(folder);
  EXPECT_NE(text.find("app id:app%d version:1.2.3 product:demo service:demo"), std::string::npos) << text;
  EXPECT_NE(text.find("after start"), std::string::npos);
}

TEST_F(CommonPlugin, WithoutXdgDataHomeTheHomeFolderIsUsed) {
  for (const char* data_home : {static_cast<const char*>(nullptr), "relative/data"}) {
    if (data_home)
      ::setenv("XDG_DATA_HOME", data_home, 1);
    else
      ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(ApplicationDataFolder(), home.path().string() + "/.local/share");
  }
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(Call("coreOnAppStart", Start(int32_t{2}, "")), Null());
  EXPECT_TRUE(fs::is_directory(home.path() / ".local" / "share" / "TarnVideoCloud"));
}

TEST_F(CommonPlugin, LogFoldersThatLeaveTheServiceFolderAreRefused) {
  for (const char* folder : {"../outside", "..", "a/b", "/etc", "a\\..\\..\\b", "a\\b", "logs..old"}) {
    const auto reply = toolkit::StandardMethodCodec::DecodeEnvelope(Call("coreOnAppStart", Start(int32_t{2}, folder)));
    ASSERT_TRUE(reply) << folder;
    ASSERT_FALSE(reply->IsSuccess()) << folder;
    EXPECT_EQ(reply->error().code, "Bad Arguments");
  }
  EXPECT_FALSE(fs::exists(home.path() / "data"));
  EXPECT_FALSE(fs::exists(home.path() / "outside"));
  EXPECT_EQ(ZEVO::ZEVOSdk::GetLogLevel(), ZEVO::ZEVOSdk::E_LOG_WARN);
}

TEST_F(CommonPlugin, APathTooLongForTheRecordIsNotCut) {
  const std::string folder(250, 'f');
  EXPECT_EQ(Call("coreOnAppStart", Start(int32_t{1}, folder)), Null());
  EXPECT_EQ(ZEVO::ZEVOSdk::GetLogLevel(), ZEVO::ZEVOSdk::E_LOG_DEBUG);
  const fs::path service = home.path() / "data" / "TarnVideoCloud";
  EXPECT_FALSE(fs::exists(service)) << "no folder made from a cut path";
}

}  // namespace
}  // namespace vantro_common_plugin
