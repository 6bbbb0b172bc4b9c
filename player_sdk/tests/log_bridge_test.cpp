// The tools library's level reaches the engine; the engine's lines reach the tools log.
#include <gtest/gtest.h>

#include "fake_engine.h"
#include "log_capture.h"
#include "zevo_player/zevo_container_convert.h"
#include "zevo_player/zevo_player.h"
#include "zevo_player/zevo_player_common.h"
#include "zevo_tools/log.h"

namespace zevo_player_test {
namespace {

using ZEVO::ZEVOSdk::E_LOG_LEVEL;

// Checks both directions of logging between the tools library and the engine, and what the player
// and remux code write there. The first test copies tools levels into the fake engine and reads
// back its switch and level. The others start a LogCapture first, so that tools lines land in a
// private folder, then drive the installed engine callback or a real player and remux, and search
// the folder's text. Each test resets the fake, since its calls and log setting are shared by the
// whole process.
TEST(LogBridge, ToolsLevelMapsToTheEngineSwitchAndLevel) {
  const struct {
    int tools_level;
    std::pair<int, int> engine;
  } cases[] = {{0, {1, 0}}, {1, {1, 1}}, {2, {1, 2}}, {3, {1, 3}}, {4, {1, 4}}, {5, {0, 2}}, {7, {1, 2}}, {-1, {1, 2}}};
  // Levels 0 to 4 pass unchanged with the switch at 1. Level 5 turns the switch to 0, and values
  // outside that range, such as 7 and -1, fall back to {1, 2}.
  for (const auto& c : cases) {
    fake_engine::Reset();
    // The tools level must be set first, because the next call copies the value of that moment.
    ZEVO::ZEVOSdk::SetLogLevel(static_cast<E_LOG_LEVEL>(c.tools_level));
    ZEVO::PLAYER::ZEVOPlayerCommon::GetInstance().SetLogLevel();
    EXPECT_EQ(fake_engine::LogSetting(), c.engine) << "tools level " << c.tools_level;
    EXPECT_NE(fake_engine::LogCallback(), nullptr);
  }
  EXPECT_EQ(&ZEVO::PLAYER::ZEVOPlayerCommon::GetInstance(), &ZEVO::PLAYER::ZEVOPlayerCommon::GetInstance());
}

TEST(LogBridge, EngineLinesOfLevelsZeroToFourAreForwardedVerbatim) {
  LogCapture capture;
  ASSERT_TRUE(capture.initialised());
  fake_engine::Reset();
  ZEVO::ZEVOSdk::SetLogLevel(ZEVO::ZEVOSdk::E_LOG_TRACE);
  ZEVO::PLAYER::ZEVOPlayerCommon::SetLogLevel();
  VelLogCallback forward = fake_engine::LogCallback();
  ASSERT_NE(forward, nullptr);
  // The placeholders have no arguments behind them, so using this text as a format string would be
  // undefined behaviour. Finding it unchanged in the log shows that it was passed as plain data.
  forward(4, "[Velplayer] level four %s %d", 0);
  forward(0, "[Velplayer] level zero", 0);
  forward(5, "[Velplayer] level five", 0);
  forward(-1, "[Velplayer] below zero", 0);
  // A null line must be survived; no text is expected for it.
  forward(2, nullptr, 0);
  const std::string text = capture.Text();
  EXPECT_NE(text.find("E/ [ZEVO_PLAYER] VelLogCallBack3"), std::string::npos) << text;
  EXPECT_NE(text.find("[Velplayer] level four %s %d"), std::string::npos) << "never used as a format";
  EXPECT_NE(text.find("[Velplayer] level zero"), std::string::npos);
  EXPECT_EQ(text.find("level five"), std::string::npos);
  EXPECT_EQ(text.find("below zero"), std::string::npos);
}

TEST(LogBridge, PlayAndRemuxLinesHideQueriesAndKeys) {
  LogCapture capture;
  ASSERT_TRUE(capture.initialised());
  fake_engine::Reset();
  ZEVO::ZEVOSdk::SetLogLevel(ZEVO::ZEVOSdk::E_LOG_TRACE);
  CreatePlayerObj("https://u:pw@cdn.test/v.m3u8?sign=PLAYSECRET", "", "", 1, nullptr)->releasePlayer();
  ZEVO::CONTAINER::ZEVOContainerConvert* convert = CreateContainerObj();
  ASSERT_EQ(convert->create(), 0);
  EXPECT_EQ(convert->startRemux("https://cdn.test/v.m3u8?sign=REMUXSECRET", 0, 0, "KEYSECRET", 2, "/tmp/o.mp4"), 0);
  convert->stopRemux();
  convert->close();
  convert->releaseContainer();

  const std::string text = capture.Text();
  EXPECT_NE(text.find("init player type=1, handle="), std::string::npos) << text;
  EXPECT_NE(text.find("url=https://cdn.test/v.m3u8"), std::string::npos);
  EXPECT_NE(text.find("start remux:https://cdn.test/v.m3u8,0,0,***,2,/tmp/o.mp4"), std::string::npos) << text;
  // Each of these strings was in an input above, so a hit means that a log line printed an address
  // or key unmasked.
  for (const char* secret : {"PLAYSECRET", "REMUXSECRET", "KEYSECRET", "pw@"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
  // The fake engine still got the whole address and the key.
  EXPECT_EQ(fake_engine::CallsNamed("Trancode_startRemux")[0].text,
            "https://cdn.test/v.m3u8?sign=REMUXSECRET|KEYSECRET|/tmp/o.mp4");
}

}  // namespace
}  // namespace zevo_player_test
