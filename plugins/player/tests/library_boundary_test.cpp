// The shared libraries as the host links them, with the engine as it is built.
#include <gtest/gtest.h>

#include <optional>

#include "toolkit/messenger_hub.h"
#include "toolkit/plugin_registrar.h"
#include "toolkit/queued_task_runner.h"
#include "toolkit/standard_method_codec.h"
#include "toolkit/texture_store.h"
#include "vantro_common_plugin/vantro_common_plugin_registration.h"
#include "zevo_player/zevo_container_convert.h"
#include "zevo_player/zevo_player.h"
#include "zevo_player/zevo_player_common.h"
#include "zevoplayer_plugin/zevo_player_plugin_registration.h"

namespace {

using toolkit::EncodableMap;
using toolkit::EncodableValue;

// Exercises the exported factories directly, without the plugin. The objects are made inside the
// SDK library and are given back through their own release methods, never with delete, and no
// pointer is used after that.
TEST(LibraryBoundary, SdkFactoriesHandOutObjectsThatReleaseThemselves) {
  ZEVO::PLAYER::ZEVOPlayerCommon::GetInstance().SetLogLevel();
  // A type that opens no engine player: every call fails inside the engine.
  ZEVO::PLAYER::ZEVOPlayer* player = CreatePlayerObj("https://127.0.0.1:9/none.m3u8", "", "", 5, nullptr);
  ASSERT_NE(player, nullptr);
  // Position words carry the position in their upper 32 bits. With -1 all bits are set, so the
  // upper half is again -1.
  EXPECT_EQ(player->getCurrentPosition(), -1) << "the engine's unknown-handle answer, upper half";
  EXPECT_EQ(player->getDuration(), 0);
  player->releasePlayer();

  ZEVO::CONTAINER::ZEVOContainerConvert* convert = CreateContainerObj();
  ASSERT_NE(convert, nullptr);
  // A zero from create() means there is no job to start, and the test then goes straight on to the
  // cleanup calls, which must work either way.
  if (convert->create() != 0) {
    EXPECT_EQ(convert->startRemux("https://127.0.0.1:9/a.m3u8", 0, 0, "", 2, "/nonexistent/a.mp4"), -1);
  }
  // Expected to answer 0 although no remux is running, so a caller may stop without tracking
  // whether one was started.
  EXPECT_EQ(convert->stopRemux(), 0);
  convert->close();
  convert->releaseContainer();
}

// Registers both plugins on one hub and talks to each over its channel in encoded bytes, as an
// application would. One call that is refused with the plugin's own error code is enough to show
// that the second plugin answers.
TEST(LibraryBoundary, PluginsRegisterAndAnswerThroughTheirExports) {
  // The runner comes first because the hub, the textures and the registrar all refer to it; in
  // reverse order of declaration it is destroyed last.
  toolkit::QueuedTaskRunner runner;
  toolkit::MessengerHub hub(runner);
  toolkit::TextureStore textures(runner);
  toolkit::PluginRegistrar registrar(hub.native(), textures, runner);
  ZevoPlayerPluginRegisterWithRegistrar(registrar.ref());
  VantroCommonPluginRegisterWithRegistrar(registrar.ref());

  // Sends one encoded call, runs the queued tasks and answers the decoded envelope. The optional
  // stays empty when no reply came, which is why the callers test it before looking inside.
  auto call = [&](const char* channel, const char* method, const EncodableValue& arguments) {
    std::optional<toolkit::MethodEnvelope> reply;
    hub.application().Send(
        channel, toolkit::StandardMethodCodec::EncodeMethodCall({method, arguments}),
        [&](std::vector<uint8_t> bytes) { reply = toolkit::StandardMethodCodec::DecodeEnvelope(bytes); });
    runner.RunPending();
    return reply;
  };
  // Channel id, uid and options are left out on purpose: creation only stores the arguments, and
  // the url is not opened before a prepare, which never comes here.
  const auto created = call("com.norvane.hearthnet/zevoplayer/player", "createUrlPlayer",
                            EncodableMap{{"url", "https://127.0.0.1:9/a.m3u8"}, {"videoType", int32_t{1}}});
  ASSERT_TRUE(created && created->IsSuccess());
  const int64_t* id = created->value().GetIf<int64_t>();
  ASSERT_NE(id, nullptr);
  const auto disposed =
      call("com.norvane.hearthnet/zevoplayer/player", "disposePlayer", EncodableMap{{"textureId", *id}});
  ASSERT_TRUE(disposed && disposed->IsSuccess());
  const auto refused = call("com.zevocast.common", "coreOnAppStart", EncodableMap{});
  ASSERT_TRUE(refused && !refused->IsSuccess());
  EXPECT_EQ(refused->error().code, "Bad Arguments");
}

}  // namespace
