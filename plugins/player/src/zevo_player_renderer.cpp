// The renderer: frames into the texture, player callbacks into events.
#include "zevo_player_renderer.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

#include "plugin_arguments/argument_getters.h"
#include "zevo_player/url_for_log.h"

namespace zevo_player_plugin {

namespace {

// The texture id is appended to this, so texture 7 sends its events on a channel ending in
// "events#7". The Dart side must build the same string to subscribe.
constexpr const char* kEventChannelPrefix = "com.norvane.hearthnet/zevoplayer/player/events#";

// Plain function with a void* context because the record's release callback carries no state of
// its own. The context must be a locked std::mutex, and the standard requires the unlock to come
// from the thread that locked it.
void UnlockFrame(void* mutex) { static_cast<std::mutex*>(mutex)->unlock(); }

// The consumer's release of a handed-out record unlocks the renderer's lock.
RgbaFrameBuffer WithUnlockingRelease(std::mutex& mutex) {
  // Only the record's callback and context are set here; its pixel pointer stays unset until the
  // first frame is copied. The context keeps the mutex's address, so the mutex must outlive the
  // buffer, which the member order in the class ensures.
  RgbaFrameBuffer buffer;
  buffer.record().release_callback = UnlockFrame;
  buffer.record().release_context = &mutex;
  return buffer;
}

// The position as the channel's int32, held at the ends of its range.
int32_t ProgressMs(int64_t total, float fraction) {
  // For example, a total of 60000 with a fraction of 0.25 gives 15000. The product is computed in
  // float, so long totals are rounded to the nearest value a float can hold.
  const float progress = static_cast<float>(total) * fraction;
  // Written as a negated comparison so that NaN, for which every comparison is false, also ends up
  // as 0 together with negative values.
  if (!(progress > 0.0f)) return 0;
  // 2147483520 is the largest float below 2^31, as floats there lie 128 apart. The next one is
  // 2^31 itself, whose conversion to int32_t would be undefined, so everything from here up
  // becomes INT32_MAX.
  if (progress >= 2147483520.0f) return INT32_MAX;
  return static_cast<int32_t>(progress);
}

}  // namespace

// The initializers run in the order of the member declarations, not in the order written here. The
// texture's callback captures this and may run before the constructor ends, so it may touch only
// the mutex and the frame, which are declared ahead of the texture id.
ZEVOPlayerRenderer::ZEVOPlayerRenderer(toolkit::BinaryMessenger* messenger, toolkit::TextureRegistrar* textures,
                                       toolkit::TaskRunner& runner, std::weak_ptr<Relay::Directory> directory,
                                       toolkit::EncodableMap arguments)
    : textures_(textures),
      frame_(WithUnlockingRelease(frame_mutex_)),
      texture_id_(textures->RegisterTexture(
          toolkit::PixelBufferTexture([this](size_t width, size_t height) { return CopyPixelBuffer(width, height); }))),
      texture_registered_(true),
      arguments_(std::move(arguments)),
      relay_(runner, std::move(directory), texture_id_) {
  // Needs the texture id, so the stream can only be made once the texture is registered.
  events_ = std::make_unique<EventStream>(messenger, kEventChannelPrefix + std::to_string(texture_id_),
                                          EventStream::Before::kDrop);
}

ZEVOPlayerRenderer::~ZEVOPlayerRenderer() { Dispose(); }

// Can be called again on the same renderer: it reads the arguments kept since construction and
// replaces any player it already has. On failure the renderer simply stays without a player, and
// has_player() answers false.
void ZEVOPlayerRenderer::PreparePlayer() {
  using plugin_arguments::GetStringArg;
  const std::string url = GetStringArg(arguments_, "url");
  const int32_t video_type = plugin_arguments::GetIntArg(arguments_, "videoType");
  const std::string channel_id = GetStringArg(arguments_, "channelId");
  const std::string uid = GetStringArg(arguments_, "uid");
  const toolkit::EncodableMap options = plugin_arguments::GetMapArg(arguments_, "options");
  // Only a real bool in the options counts; an absent or integer "inputStream" reads as false, and
  // the player then gets no options text at all.
  const bool input_stream = plugin_arguments::GetBoolArg(options, "inputStream");
  std::printf("PreparePlayer--- %s\n", ZEVO::PLAYER::UrlForLog(url).c_str());

  // The old player goes before the new one is made, so two players never call back into this
  // renderer at the same time.
  ReleasePlayer();
  ZEVO::PLAYER::ZEVOPlayer* player = CreatePlayerObj(url.c_str(), channel_id.c_str(), uid.c_str(), video_type,
                                                     input_stream ? R"({ "inputStream": 1 })" : nullptr);
  if (player == nullptr) {
    std::printf("PreparePlayer--- no player for texture %" PRId64 "\n", texture_id_);
    return;
  }
  // The SDK hands this number back as the user value of each callback. The overrides here ignore
  // it, since they are already called on the right object.
  const auto self = reinterpret_cast<int64_t>(this);
  player->setPlayerMsgCallback(this, self);
  player->setPlayerVideoFrameCallback(this, self);
  // Stored before prepare() because callbacks may start from then on, and onPlayerProgress drops
  // its event while player_ is null.
  player_.store(player);
  player->prepare();
}

void ZEVOPlayerRenderer::PlayMediaStream() {
  std::printf("PlayMediaStream-----\n");
  player_.load()->play();
}

void ZEVOPlayerRenderer::PauseMediaStream() {
  std::printf("PauseMediaStream-----\n");
  player_.load()->pause();
}

void ZEVOPlayerRenderer::StopMediaStream() { player_.load()->stop(); }

int64_t ZEVOPlayerRenderer::CurrentPosition() {
  const int64_t position = player_.load()->getCurrentPosition();
  std::printf("getCurrentPos---%" PRId64 "\n", position);
  return position;
}

int64_t ZEVOPlayerRenderer::Duration() {
  const int64_t duration = player_.load()->getDuration();
  std::printf("getDuration---%" PRId64 "\n", duration);
  return duration;
}

// The SDK seeks in whole seconds and the division cuts toward zero: 61500 becomes 61, 1999 becomes
// 1 and -1 becomes 0.
void ZEVOPlayerRenderer::SeekTo(int64_t milliseconds) {
  player_.load()->seekTo(static_cast<int32_t>(milliseconds / 1000));
}

double ZEVOPlayerRenderer::Volume() { return player_.load()->getVolume(); }

void ZEVOPlayerRenderer::SetVolume(double volume) { player_.load()->setVolume(static_cast<float>(volume)); }

void ZEVOPlayerRenderer::SetMute(bool mute) { player_.load()->setMute(mute); }

void ZEVOPlayerRenderer::SetPlaybackRate(double rate) { player_.load()->setPlaybackRate(static_cast<float>(rate)); }

// The exchange takes the pointer out in one step, so a second call finds null and returns.
// Callbacks still running during the release see no player through player_, yet one that loaded
// the pointer earlier can finish, as the release joins its thread.
void ZEVOPlayerRenderer::ReleasePlayer() {
  ZEVO::PLAYER::ZEVOPlayer* player = player_.exchange(nullptr);
  if (player == nullptr) return;
  // Joins the engine's and the SDK's threads: no frame or message follows.
  player->releasePlayer();
}

// The order matters: first the player, so that no new frame is written or announced, then the
// texture, so that no copy reads the frame, and only then the pixels. A repeated call finds no
// player and no registered texture and just clears the empty frame again.
void ZEVOPlayerRenderer::Dispose() {
  ReleasePlayer();
  if (texture_registered_) {
    // Waits for a copy in progress; the copy callback is not called afterwards.
    textures_->UnregisterTexture(texture_id_);
    texture_registered_ = false;
  }
  std::lock_guard lock(frame_mutex_);
  frame_.Clear();
}

void ZEVOPlayerRenderer::DeliverEvent(const toolkit::EncodableValue& event) { events_->Send(event); }

// Answers 0 in every case, also for a null frame or one that CopyFrame refuses; such a frame
// leaves the texture unannounced.
int32_t ZEVOPlayerRenderer::onVideoFrame(const ZEVO::PLAYER::ZEVOPlayerVideoFrame* frame, int64_t /*user*/) {
  if (frame == nullptr) return 0;
  {
    // The lock covers only the copy. It is released before the texture is marked, so a consumer
    // that reacts at once does not have to wait for this thread.
    std::lock_guard lock(frame_mutex_);
    if (!frame_.CopyFrame(frame->planes[0], frame->lineSizes[0], frame->width, frame->height)) return 0;
  }
  textures_->MarkTextureFrameAvailable(texture_id_);
  return 0;
}

// On success it returns with frame_mutex_ still locked, and the record's release callback unlocks
// it. That keeps onVideoFrame from overwriting pixels that are still being read; a consumer that
// skipped the release would block the next frame and Dispose.
const toolkit::PixelBuffer* ZEVOPlayerRenderer::CopyPixelBuffer(size_t /*width*/, size_t /*height*/) {
  frame_mutex_.lock();
  // Before the first frame there is no record to hand out, hence no release callback to wait for,
  // and the lock has to be undone here.
  if (frame_.record().buffer == nullptr) {
    frame_mutex_.unlock();
    return nullptr;
  }
  return &frame_.record();
}

void ZEVOPlayerRenderer::PostEvent(const char* name, toolkit::EncodableMap payload) {
  // Set last, so the name wins over an "event" entry in the payload. The payload is the event map
  // itself: its other entries sit beside "event", not below it.
  payload[toolkit::EncodableValue("event")] = toolkit::EncodableValue(name);
  relay_.Post(std::move(payload));
}

void ZEVOPlayerRenderer::onPlayerPrepared(int64_t /*user*/) {
  std::printf("ZEVOPlayerRenderer::onPlayerPrepared\n");
  PostEvent("prepared");
}

void ZEVOPlayerRenderer::onPlayerReserved(int64_t /*user*/) {}

void ZEVOPlayerRenderer::onPlayerFinish(int64_t /*user*/) { PostEvent("completion"); }

void ZEVOPlayerRenderer::onPlayerBufferingBegin(int64_t /*user*/) { PostEvent("bufferingEventStart"); }

void ZEVOPlayerRenderer::onPlayerBufferingUpdate(int32_t /*percent*/, int64_t /*user*/) {}

void ZEVOPlayerRenderer::onPlayerBufferingComplete(int64_t /*user*/) { PostEvent("bufferingEventStop"); }

// The SDK reports a fraction of the whole, while the channel carries milliseconds, so the duration
// is asked for anew each time. "total" goes out as int64 and "progress" as int32; readers have to
// accept both widths.
void ZEVOPlayerRenderer::onPlayerProgress(float fraction, int64_t /*user*/) {
  ZEVO::PLAYER::ZEVOPlayer* player = player_.load();
  if (player == nullptr) return;
  const int64_t total = player->getDuration();
  PostEvent("progressChanged", {{"total", total}, {"progress", ProgressMs(total, fraction)}});
}

void ZEVOPlayerRenderer::onPlayerSizeChanged(int32_t width, int32_t height, int64_t /*user*/) {
  PostEvent("videoSizeChanged", {{"width", width}, {"height", height}});
}

void ZEVOPlayerRenderer::onPlayerSeekResult(bool /*ok*/, int64_t /*user*/) { PostEvent("seekComplete"); }

void ZEVOPlayerRenderer::onPlayerSeekComplete(int64_t /*user*/) { PostEvent("seekComplete"); }

void ZEVOPlayerRenderer::onPlayerError(int32_t what, int32_t extra, int64_t /*user*/) {
  PostEvent("error", {{"what", what}, {"extra", extra}});
}

}  // namespace zevo_player_plugin
