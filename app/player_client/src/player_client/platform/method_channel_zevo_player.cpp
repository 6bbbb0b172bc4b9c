/*
 * Carries out the player operations by sending method calls with argument maps over the player
 * channel. Creating a player yields a texture id, and the other operations name their player by
 * it: in the argument map, in the event channel's name, or when the texture's view is made.
 * Operations without a result share a path that adds the id and drops the reply, while creation
 * and the volume query read theirs. No player state is kept here, so the caller holds the id and
 * passes it in until the player is disposed of.
 */
#include "player_client/platform/method_channel_zevo_player.h"

#include "core/services/app_channels.h"
#include "core/services/app_textures.h"
#include "toolkit_qt/method_channel.h"

#include <stdexcept>

namespace kelvo::player_client {

namespace {

using toolkit::EncodableMap;
using toolkit::EncodableValue;

// Integers go as int32 when they fit, so that the receiver's int32 getters read them.
EncodableValue integer(int64_t value) {
  // 11 comes back unchanged from the cast and goes as int32; 4294967296 comes back as 0, so it
  // stays int64.
  return value == int64_t(int32_t(value)) ? EncodableValue(int32_t(value)) : EncodableValue(value);
}

EncodableValue text(const QString& value) { return EncodableValue(value.toStdString()); }

}  // namespace

ZevoPlayerPlatform& ZevoPlayerPlatform::instance() {
  // Built on the first call and shared from then on; C++ makes the initialisation of a local
  // static run once even with several threads.
  static MethodChannelZevoPlayer player;
  return player;
}

QFuture<EncodableValue> MethodChannelZevoPlayer::invoke(const char* method, EncodableMap arguments) const {
  // The messenger is fetched for each call, so a replaced one is used from the next call on.
  const toolkit::app::MethodChannel channel(AppChannels::messenger(), QString::fromLatin1(channelName));
  return channel.invokeMethod(QString::fromLatin1(method), arguments);
}

QFuture<void> MethodChannelZevoPlayer::invokeOnPlayer(const char* method, int64_t textureId,
                                                      EncodableMap arguments) const {
  // Set last, so it replaces a "textureId" that the caller's map may hold. The continuation only
  // drops the reply: a failed call skips it and the failure passes to the returned future.
  arguments[EncodableValue("textureId")] = integer(textureId);
  return invoke(method, std::move(arguments)).then([](const EncodableValue&) {});
}

QFuture<int64_t> MethodChannelZevoPlayer::createUrlPlayer(const QString& url, const QString& channelId,
                                                          const QString& uid, VideoType videoType,
                                                          const EncodableMap& options) {
  return invoke("createUrlPlayer", {{"url", text(url)},
                                    {"channelId", text(channelId)},
                                    {"uid", text(uid)},
                                    {"videoType", int32_t(videoType)},
                                    {"options", options}})
      .then([](const EncodableValue& reply) -> int64_t {
        if (auto id = reply.LongValue()) return *id;
        // Thrown in the continuation, so the caller gets it through the future, not from the call
        // itself.
        throw std::runtime_error("createUrlPlayer answered without a texture id: " + toolkit::ToDebugString(reply));
      });
}

QFuture<void> MethodChannelZevoPlayer::prepareAsync(int64_t textureId) { return invokeOnPlayer("prepareAsync", textureId); }
QFuture<void> MethodChannelZevoPlayer::play(int64_t textureId) { return invokeOnPlayer("play", textureId); }
QFuture<void> MethodChannelZevoPlayer::pause(int64_t textureId) { return invokeOnPlayer("pause", textureId); }
QFuture<void> MethodChannelZevoPlayer::stop(int64_t textureId) { return invokeOnPlayer("stop", textureId); }

QFuture<void> MethodChannelZevoPlayer::seekto(int64_t textureId, int64_t positionMs) {
  // The target position travels under the key "duration".
  return invokeOnPlayer("seekto", textureId, {{"duration", integer(positionMs)}});
}

QFuture<void> MethodChannelZevoPlayer::setMute(int64_t textureId, bool mute) {
  return invokeOnPlayer("setMute", textureId, {{"mute", mute}});
}

QFuture<void> MethodChannelZevoPlayer::setPlayBackRate(int64_t textureId, double rate) {
  return invokeOnPlayer("setPlayBackRate", textureId, {{"rate", rate}});
}

QFuture<void> MethodChannelZevoPlayer::setRenderEnabled(int64_t textureId, bool enabled) {
  return invokeOnPlayer("setRenderEnabled", textureId, {{"enabled", enabled}});
}

QFuture<double> MethodChannelZevoPlayer::getVolume(int64_t textureId) {
  return invoke("getVolume", {{"textureId", integer(textureId)}}).then([](const EncodableValue& reply) {
    if (const auto* volume = reply.GetIf<double>()) return *volume;
    // A whole number is accepted as well: an integer reply of 1 becomes 1.0.
    if (auto whole = reply.LongValue()) return double(*whole);
    throw std::runtime_error("getVolume answered without a volume: " + toolkit::ToDebugString(reply));
  });
}

QFuture<void> MethodChannelZevoPlayer::stopRecorder(int64_t textureId) { return invokeOnPlayer("stopRecorder", textureId); }
QFuture<void> MethodChannelZevoPlayer::disposePlayer(int64_t textureId) { return invokeOnPlayer("disposePlayer", textureId); }

ZevoPlayerEventStream MethodChannelZevoPlayer::playerEventsFor(int64_t textureId) {
  return ZevoPlayerEventStream(QString::fromLatin1(eventChannelPrefix) + QString::number(textureId));
}

toolkit::app::TextureView* MethodChannelZevoPlayer::buildView(int64_t textureId, QWidget* parent) {
  return AppTextures::makeView(textureId, parent);
}

}  // namespace kelvo::player_client
