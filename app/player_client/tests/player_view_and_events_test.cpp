// The event decoder's table, and the view that follows a controller's texture.
#include "controller_test_support.h"
#include "player_client/controllers/zevo_video_controller_factory.h"
#include "player_client/events/zevo_player_event.h"
#include "player_client/views/zevo_player.h"

#include <gtest/gtest.h>

namespace kelvo::player_client {
namespace {

using kelvo::testing::FakePlayerNative;
using kelvo::testing::playerEvent;
using kelvo::testing::spinUntil;
using toolkit::EncodableMap;
using toolkit::EncodableValue;

// Wraps the map for the decoder, which takes any EncodableValue. The null case further down calls
// the decoder directly because it has no map to wrap.
std::optional<ZevoPlayerEvent> decode(const EncodableMap& map) { return decodeZevoPlayerEvent(EncodableValue(map)); }

TEST(PlayerEventsTest, EachNameDecodesToItsEventAndOthersToNothing) {
  const auto progress = decode(playerEvent("progressChanged", {{"total", int64_t{90000}}, {"progress", int32_t{45000}}}));
  // An ASSERT rather than an EXPECT, because the lines below dereference the optional and std::get
  // throws on another alternative.
  ASSERT_TRUE(progress && std::holds_alternative<ZevoPlayerProgressChanged>(*progress));
  EXPECT_EQ(std::get<ZevoPlayerProgressChanged>(*progress).total, 90000);
  EXPECT_EQ(std::get<ZevoPlayerProgressChanged>(*progress).progress, 45000);
  const auto info = decode(playerEvent("info", {{"what", int32_t{2012}}, {"extra", int32_t{3}}}));
  ASSERT_TRUE(info);
  EXPECT_EQ(std::get<ZevoPlayerInfo>(*info).toString(), QStringLiteral("ZevoPlayerInfo: (2012, 3)"));
  const auto missing = decode(playerEvent("videoSizeChanged", {{"width", int32_t{640}}}));
  ASSERT_TRUE(missing);
  EXPECT_FALSE(std::get<ZevoPlayerVideoSizeChanged>(*missing).height.has_value()) << "a missing key is absent";

  // Each number is the position of the event's alternative in the ZevoPlayerEvent variant, so
  // reordering the variant breaks this table even when decoding still works.
  const std::pair<const char*, size_t> names[] = {
      {"prepared", 0}, {"seekComplete", 1}, {"error", 2}, {"completion", 3}, {"info", 4}, {"videoSizeChanged", 5},
      {"progressChanged", 6}, {"bufferingUpdate", 7}, {"bufferingEventStart", 8}, {"bufferingEventBuffering", 9},
      {"bufferingEventStop", 10}};
  for (const auto& [name, index] : names) {
    // No payload is sent, so this also shows that absent keys do not stop a known name from
    // decoding.
    const auto event = decode(playerEvent(name));
    ASSERT_TRUE(event) << name;
    EXPECT_EQ(event->index(), index) << name;
  }
  // An unknown name, a map without "event" and a null value all give an empty result. A known name
  // whose payload has the wrong type throws instead, as the last two checks show.
  EXPECT_FALSE(decode(playerEvent("unknown")));
  EXPECT_FALSE(decode(EncodableMap{{"what", int32_t{1}}}));
  EXPECT_FALSE(decodeZevoPlayerEvent(EncodableValue()));
  EXPECT_THROW(decode(playerEvent("bufferingUpdate", {{"percent", 0.5}})), PlayerEventDecodeError);
  EXPECT_THROW(decode(playerEvent("error", {{"what", "x"}})), PlayerEventDecodeError);
}

TEST(PlayerViewTest, TheViewShowsTheTextureOnceTheControllerHasOne) {
  kelvo::testing::ensureApp();
  // The fake answers createUrlPlayer with 5, which is the id the view must show and the suffix of
  // the event channel used below.
  FakePlayerNative native(5);
  auto controller = ZevoVideoControllerFactory::vod(QStringLiteral("c"), {}, QStringLiteral("u"), QStringLiteral("x"));
  ZevoPlayer view(controller);
  view.resize(320, 180);
  EXPECT_EQ(view.textureView(), nullptr) << "an empty box before the player exists";
  QFuture<void> init = controller->initialize();
  ASSERT_TRUE(spinUntil([&] { return controller->textureId().has_value(); }));
  // The fake drops events while nobody listens, so "prepared" is sent only after prepareAsync
  // shows that the initialise has got that far.
  ASSERT_TRUE(spinUntil([&] { return native.count(FakePlayerNative::player, "prepareAsync") == 1; }));
  native.sendPlayerEvent(5, playerEvent("prepared"));
  toolkit::app::TextureView* shown = nullptr;
  // The assignment inside the condition keeps the pointer, so the later check can compare the
  // identity of the view and not just its texture id.
  ASSERT_TRUE(spinUntil([&] { return (shown = view.textureView()) != nullptr; }));
  EXPECT_EQ(shown->textureId(), 5);
  native.sendPlayerEvent(5, playerEvent("bufferingEventStart"));
  kelvo::testing::drain();
  EXPECT_EQ(view.textureView(), shown) << "the same texture id does not rebuild the view";
  ASSERT_TRUE(kelvo::testing::waitFor(controller->dispose()));
}

}  // namespace
}  // namespace kelvo::player_client
