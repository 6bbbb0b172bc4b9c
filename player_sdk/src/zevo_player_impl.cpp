// The player object: engine calls, message translation, frames and progress.
#include "zevo_player_impl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "sdk_log.h"
#include "zevo_player/url_for_log.h"
#include "zevo_player/zevo_player_common.h"

namespace ZEVO::PLAYER {

namespace {

// Drives one engine player and turns its messages into application callbacks. The constructor
// opens an engine handle, and the setters register static functions with the object's address as
// user value, so engine calls find their way back to HandleMessage and OnEngineFrame. Buffering
// messages also supply the duration that ReportProgress needs on the progress thread. Set the
// callbacks before prepare, since messages that arrive without one are dropped, and end with
// releasePlayer, which shuts both sources of calls down before it deletes the object.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// Pauses a recorded player until it is resumed.
constexpr uint32_t kPauseUntilResumed = 0xFFFFFFFFu;

// Shared by the players of the process, so the engine is initialised by the first one opened and
// not again by later ones.
std::once_flag engineInitialised;

// The "inputStream" member of the options as an integer: a boolean counts as 0
// or 1, a real number is truncated; nothing for anything else.
bool WantsStreamInput(const char* options) {
  if (options == nullptr) return false;
  // With exceptions turned off, malformed text gives a discarded value, which the object check
  // below turns into false.
  const nlohmann::json parsed = nlohmann::json::parse(options, nullptr, false);
  if (!parsed.is_object()) return false;
  const auto member = parsed.find("inputStream");
  if (member == parsed.end()) return false;
  if (member->is_boolean()) return member->get<bool>();
  // Tested before the signed case because is_number_integer is also true for unsigned numbers.
  if (member->is_number_unsigned()) return member->get<uint64_t>() == 1;
  if (member->is_number_integer()) return member->get<int64_t>() == 1;
  // 1.9 truncates to 1 and asks for stream input; 0.9 truncates to 0 and does not.
  if (member->is_number_float()) return std::trunc(member->get<double>()) == 1.0;
  return false;
}

long long AsLong(int64_t value) { return static_cast<long long>(value); }

}  // namespace

ZEVOPlayerImpl::ZEVOPlayerImpl(const char* url, int32_t type, const char* options)
    : handle_(OpenEngine(url, type, options)), type_(type), progress_([this] { ReportProgress(); }, kProgressInterval) {
  ZEVO_SDK_LOG("ZEVO::PLAYER::ZEVOPlayerImpl::ZEVOPlayerImpl", "init player type=%d, handle=%lld, url=%s", type_,
               AsLong(handle_), UrlForLog(url != nullptr ? url : "").c_str());
}

// Runs while the object is still being built, hence static: it can touch no member. The result
// becomes handle_. An unknown type gives 0 without opening anything, and the methods that check
// the handle treat 0 and below as not open.
int64_t ZEVOPlayerImpl::OpenEngine(const char* url, int32_t type, const char* options) {
  ZEVOPlayerCommon::GetInstance().SetLogLevel();
  std::call_once(engineInitialised, [] { ZU_ROVAR_Velplayer_Init(); });
  const char* address = url != nullptr ? url : "";
  if (type == kRecorded) {
    return ZU_ROVAR_Velplayer_OpenHls(address, reinterpret_cast<void*>(1), 0, nullptr, nullptr, 0, nullptr);
  }
  if (type != kLive) return 0;
  if (WantsStreamInput(options)) {
    // The other session fields stay zero. The address is not used here; the media arrives through
    // writeStream instead.
    PlaySession session{};
    session.externalInput = 1;
    return ZU_ROVAR_Velplayer_Open(&session, nullptr);
  }
  // Reconnects whenever reading ends: a live lesson has no end of its own.
  return ZU_ROVAR_Velplayer_OpenVideoUrl(address, nullptr, 1);
}

int64_t ZEVOPlayerImpl::setPlayerMsgCallback(ZEVOPlayerMsgCallback* callback, int64_t user) {
  ZEVO_SDK_LOG("ZEVO::PLAYER::ZEVOPlayerImpl::setPlayerMsgCallback", "set msg cb:%p,%lld", static_cast<void*>(callback),
               AsLong(user));
  // The user value goes in before the callback. HandleMessage loads them in the opposite order, so
  // a thread that sees the new callback also sees the user value that belongs to it.
  msg_user_.store(user);
  msg_callback_.store(callback);
  return ZU_ROVAR_Velplayer_SetMsgCallBack(OnEngineMessage, reinterpret_cast<int64_t>(this), handle_);
}

int64_t ZEVOPlayerImpl::setPlayerVideoFrameCallback(ZEVOPlayerVideoFrameCallback* callback, int64_t user) {
  ZEVO_SDK_LOG("ZEVO::PLAYER::ZEVOPlayerImpl::setPlayerVideoFrameCallback", "set video frame cb:%p,%lld",
               static_cast<void*>(callback), AsLong(user));
  // Same order as for messages: OnEngineFrame loads the callback first and the user value after
  // it.
  frame_user_.store(user);
  frame_callback_.store(callback);
  return ZU_ROVAR_Velplayer_SetVelVideoFrameCallBack(handle_, OnEngineFrame, reinterpret_cast<int64_t>(this));
}

int64_t ZEVOPlayerImpl::prepare() {
  ZEVO_SDK_LOG("ZEVO::PLAYER::ZEVOPlayerImpl::prepare", "prepare:%lld", AsLong(handle_));
  return ZU_ROVAR_Velplayer_Play_Live(handle_);
}

void ZEVOPlayerImpl::setPlayerView(void* window) {
  ZEVO_SDK_LOG("ZEVO::PLAYER::ZEVOPlayerImpl::setPlayerView", "set render view:%p", window);
  if (handle_ > 0) ZU_ROVAR_Velplayer_setView(handle_, window);
}

void ZEVOPlayerImpl::reservedOperation() {}

int64_t ZEVOPlayerImpl::play() {
  ZEVO_SDK_LOG("ZEVO::PLAYER::ZEVOPlayerImpl::play", "play:%lld", AsLong(handle_));
  // A pause of length 0 resumes, which undoes both pause and the hold that MarkPrepared places on
  // a new player.
  const int64_t result = ZU_ROVAR_Velplayer_Pause(handle_, 0, 1);
  // A live player has no duration to measure against, so it gets no progress reports.
  if (type_ == kRecorded) progress_.Start();
  return result;
}

// Leaves the progress thread as it is; that thread is stopped by the two ending messages in
// HandleMessage and by releasePlayer.
int64_t ZEVOPlayerImpl::pause() {
  ZEVO_SDK_LOG("ZEVO::PLAYER::ZEVOPlayerImpl::pause", "pause:%lld", AsLong(handle_));
  return ZU_ROVAR_Velplayer_Pause(handle_, kPauseUntilResumed, 1);
}

int64_t ZEVOPlayerImpl::stop() {
  ZEVO_SDK_LOG("ZEVO::PLAYER::ZEVOPlayerImpl::stop", "stop:%lld", AsLong(handle_));
  return ZU_ROVAR_Velplayer_Stop(handle_);
}

// Shared by both seeks, which differ in the accurate flag alone. The seconds are widened before
// the multiplication, since anything above 2147483 would overflow 32 bits. For example, -3 becomes
// 0, 90 becomes 90000, and 5000000 becomes 4294967295 instead of 5000000000.
int64_t ZEVOPlayerImpl::SeekEngine(int32_t seconds, uint32_t accurate) {
  // The engine takes an unsigned 32-bit millisecond position: a negative or
  // oversized target is held at the ends instead of wrapping around.
  const int64_t ms = std::clamp<int64_t>(int64_t{seconds} * 1000, 0, std::numeric_limits<uint32_t>::max());
  // Set before the engine call, because the buffering message that consumes the flag may arrive on
  // an engine thread before SeekTo returns.
  seeking_.store(true);
  return ZU_ROVAR_Velplayer_SeekTo(handle_, static_cast<uint32_t>(ms), accurate);
}

bool ZEVOPlayerImpl::seekTo(int32_t seconds) {
  const int64_t result = SeekEngine(seconds, 0);
  ZEVO_SDK_LOG("ZEVO::PLAYER::ZEVOPlayerImpl::seekTo", "seekTo:%lld,%lld,ret:%lld", AsLong(handle_), AsLong(seconds),
               AsLong(result));
  // The engine's own result goes to the log; the outcome reaches the application through
  // onPlayerSeekResult and onPlayerSeekComplete.
  return true;
}

bool ZEVOPlayerImpl::preciseSeekTo(int32_t seconds) {
  ZEVO_SDK_LOG("ZEVO::PLAYER::ZEVOPlayerImpl::preciseSeekTo", "preciseSeekTo:%lld,%lld", AsLong(handle_),
               AsLong(seconds));
  SeekEngine(seconds, 1);
  return true;
}

int64_t ZEVOPlayerImpl::getCurrentPosition() {
  // A recorded player's position word holds the position in its upper half.
  const int64_t position = ZU_ROVAR_Velplayer_Position(handle_) >> 32;
  ZEVO_SDK_LOG("ZEVO::PLAYER::ZEVOPlayerImpl::getCurrentPosition", "getCurrentPosition:%lld,%lld", AsLong(handle_),
               AsLong(position));
  return position;
}

// Stays 0 until HandleBuffering has read a positive duration for a recorded player, which also
// needs a message callback to be set. For a live player it remains 0.
int64_t ZEVOPlayerImpl::getDuration() { return duration_.load(); }

bool ZEVOPlayerImpl::setVolume(float volume) {
  ZEVO_SDK_LOG("ZEVO::PLAYER::ZEVOPlayerImpl::setVolume", "setVolume:%lld,%f", AsLong(handle_),
               static_cast<double>(volume));
  ZU_ROVAR_Velplayer_setAudioVolume(handle_, volume);
  return true;
}

float ZEVOPlayerImpl::getVolume() {
  // The engine leaves the value alone until its audio output runs: full volume.
  float volume = 1.0f;
  ZU_ROVAR_Velplayer_getAudioVolume(handle_, &volume);
  ZEVO_SDK_LOG("ZEVO::PLAYER::ZEVOPlayerImpl::getVolume", "getVolume:%lld,%f", AsLong(handle_),
               static_cast<double>(volume));
  return volume;
}

// Mute has no state of its own: it is volume 0, and unmuting is volume 1. isMute therefore asks
// the engine for the volume.
int64_t ZEVOPlayerImpl::setMute(bool mute) {
  ZEVO_SDK_LOG("ZEVO::PLAYER::ZEVOPlayerImpl::setMute", "setMute:%lld,%d", AsLong(handle_), mute ? 1 : 0);
  return ZU_ROVAR_Velplayer_setAudioVolume(handle_, mute ? 0.0f : 1.0f);
}

bool ZEVOPlayerImpl::isMute() {
  const float volume = getVolume();
  // Written as a negation so that a NaN volume counts as muted too.
  return !(volume > 0.0f);
}

void ZEVOPlayerImpl::setPlaybackRate(float rate) {
  ZEVO_SDK_LOG("ZEVO::PLAYER::ZEVOPlayerImpl::setPlaybackRate", "setPlaybackRate:%lld,%f", AsLong(handle_),
               static_cast<double>(rate));
  // The engine refuses a rate it does not play; the rate told back stays the one in force.
  if (!(rate >= VEL_PLAYBACK_RATE_MIN && rate <= VEL_PLAYBACK_RATE_MAX)) return;
  ZU_ROVAR_Velplayer_setPlayBackRate(handle_, rate);
  rate_ = rate;
}

float ZEVOPlayerImpl::getPlaybackRate() { return rate_; }

int64_t ZEVOPlayerImpl::writeStream(uint32_t type, const void* data, int32_t length, int64_t ptsMs, int64_t dtsMs,
                                    int32_t key, const void* audioParams) {
  // A failed open leaves a handle of 0 or below, and no data is passed on for it. When given,
  // audioParams must point to an AudioParams, as the cast below cannot check it.
  if (handle_ <= 0) return -1;
  return ZU_ROVAR_Velplayer_writeStream(handle_, type, data, length, ptsMs, dtsMs, key,
                                        static_cast<const AudioParams*>(audioParams));
}

// The order matters. Clearing the callbacks first makes late messages and frames return early, the
// progress thread must end before the handle it queries is closed, and the delete comes after the
// last thread that could use the object. Do not call it from an engine callback: Close would wait
// for the thread it is running on. The pointer is dead on return.
void ZEVOPlayerImpl::releasePlayer() {
  ZEVO_SDK_LOG("ZEVO::PLAYER::ZEVOPlayerImpl::releasePlayer", "release player");
  msg_callback_.store(nullptr);
  frame_callback_.store(nullptr);
  progress_.Stop();
  // Joins every engine thread of the handle: nothing calls back afterwards.
  ZU_ROVAR_Velplayer_Close(handle_, 0);
  ZEVO_SDK_LOG("ZEVO::PLAYER::ZEVOPlayerImpl::releasePlayer", "dealloc player ok");
  delete this;
}

void ZEVOPlayerImpl::OnEngineMessage(int64_t /*handle*/, int64_t code, int64_t a1, int64_t a2, int64_t user) {
  if (user <= 0) return;
  reinterpret_cast<ZEVOPlayerImpl*>(user)->HandleMessage(code, a1, a2);
}

void ZEVOPlayerImpl::OnEngineFrame(const VelVideoFrame* frame, int64_t user) {
  if (user <= 0 || frame == nullptr) return;
  auto* self = reinterpret_cast<ZEVOPlayerImpl*>(user);
  ZEVOPlayerVideoFrameCallback* callback = self->frame_callback_.load();
  if (callback == nullptr) return;
  // Lives on the stack for the length of onVideoFrame, so the application must not keep its
  // address.
  ZEVOPlayerVideoFrame copy;
  for (int plane = 0; plane < 3; ++plane) {
    copy.planes[plane] = frame->planes[plane];
    copy.lineSizes[plane] = frame->lineSizes[plane];
  }
  copy.width = frame->width;
  copy.height = frame->height;
  copy.kind = frame->kind;
  copy.pts = frame->pts;
  copy.reserved0 = frame->reserved0;
  copy.padding0 = frame->padding0;
  copy.reserved1 = frame->reserved1;
  copy.sequence = frame->sequence;
  copy.sarNum = frame->sarNum;
  copy.sarDen = frame->sarDen;
  copy.privateTime[0] = frame->privateTime[0];
  copy.privateTime[1] = frame->privateTime[1];
  callback->onVideoFrame(&copy, self->frame_user_.load());
}

// Both the first queued video frame and a start of audio alone lead here. The exchange lets one
// caller through, so onPlayerPrepared comes at most once in the object's life, even when messages
// race.
void ZEVOPlayerImpl::MarkPrepared(ZEVOPlayerMsgCallback& callback, int64_t user) {
  if (prepared_.exchange(true)) return;
  // The engine starts playing on its own; the application starts it with play.
  ZU_ROVAR_Velplayer_Pause(handle_, kPauseUntilResumed, 1);
  callback.onPlayerPrepared(user);
  ZEVO_SDK_LOG("ZEVO::PLAYER::ZEVOPlayerImpl::HandleMessage", "onPlayerPrepared:%lld", AsLong(handle_));
}

void ZEVOPlayerImpl::HandleMessage(int64_t code, int64_t a1, int64_t a2) {
  constexpr const char* kFunction = "ZEVO::PLAYER::ZEVOPlayerImpl::HandleMessage";
  if (code != VEL_MSG_VIDEO_FRAME_QUEUED) {
    ZEVO_SDK_LOG(kFunction, "handle msg cb:%lld,%lld,%lld", AsLong(code), AsLong(a1), AsLong(a2));
  }
  ZEVOPlayerMsgCallback* callback = msg_callback_.load();
  // Without a callback the message has no effect at all: prepared_, the duration and the progress
  // thread are left untouched as well.
  if (callback == nullptr) return;
  const int64_t user = msg_user_.load();
  switch (code) {
    case VEL_MSG_VIDEO_FRAME_QUEUED:
      MarkPrepared(*callback, user);
      break;
    case VEL_MSG_AUDIO_START:
      // Only a stream without video is prepared by its audio.
      if (a1 == 0) MarkPrepared(*callback, user);
      break;
    case VEL_MSG_DISPLAY_SIZE:
      callback->onPlayerSizeChanged(static_cast<int32_t>(a1), static_cast<int32_t>(a2), user);
      ZEVO_SDK_LOG(kFunction, "onPlayerSizeChanged:%lld,%lld,%lld", AsLong(handle_), AsLong(a1), AsLong(a2));
      break;
    case VEL_MSG_RECORDED_BUFFERING:
      // For this code a1 carries the address of a BufferingInfo, not a number.
      HandleBuffering(*callback, user, reinterpret_cast<const BufferingInfo*>(a1));
      break;
    case VEL_MSG_SEEK_DONE:
      // Zero in a1 means success. This is the engine's answer to the seek; onPlayerSeekComplete
      // follows separately, once buffering has ended.
      callback->onPlayerSeekResult(a1 == 0, user);
      ZEVO_SDK_LOG(kFunction, "onPlayerSeekResult:%d,%lld", a1 == 0 ? 1 : 0, AsLong(handle_));
      break;
    case VEL_MSG_BUFFERING_START:
      callback->onPlayerBufferingBegin(user);
      ZEVO_SDK_LOG(kFunction, "onPlayerBufferingBegin:%lld", AsLong(handle_));
      break;
    case VEL_MSG_BUFFERING_END:
      callback->onPlayerBufferingComplete(user);
      ZEVO_SDK_LOG(kFunction, "onPlayerBufferingComplete:%lld", AsLong(handle_));
      break;
    case VEL_MSG_END_OF_STREAM:
      // Stopped before the callback so that no progress report follows onPlayerFinish. A later
      // play starts it again.
      progress_.Stop();
      callback->onPlayerFinish(user);
      ZEVO_SDK_LOG(kFunction, "onPlayerFinish:%lld", AsLong(handle_));
      break;
    case VEL_MSG_RECORDED_ENDED_EARLY:
      // The playback's one ending when its input ended early: no progress follows it either.
      progress_.Stop();
      // The first argument is the SDK's own error number, from 1 to 4 across these cases; the
      // second passes on the engine's message code.
      callback->onPlayerError(2, VEL_MSG_RECORDED_ENDED_EARLY, user);
      break;
    case VEL_MSG_RECORDED_OPEN_FAILED:
      callback->onPlayerError(4, VEL_MSG_RECORDED_OPEN_FAILED, user);
      break;
    case VEL_MSG_RECORDED_PROBE_FAILED:
      callback->onPlayerError(3, VEL_MSG_RECORDED_PROBE_FAILED, user);
      break;
    case VEL_MSG_VIDEO_START_FAILED:
      callback->onPlayerError(1, VEL_MSG_VIDEO_START_FAILED, user);
      break;
    default:
      break;
  }
}

// Turns a run of buffering states into begin, updates and complete. A first message with buffering
// set gives begin, a second at 500 of 2000 ms gives update 25, and one with buffering cleared
// gives complete. buffering_ remembers which of these steps comes next.
void ZEVOPlayerImpl::HandleBuffering(ZEVOPlayerMsgCallback& callback, int64_t user, const BufferingInfo* info) {
  if (info == nullptr) return;
  // Asked again with each buffering message until a positive duration is known; after that the
  // stored value stands.
  if (type_ == kRecorded && duration_.load() <= 0) {
    // The lower half of a recorded player's position word is its duration; a
    // negative word is the engine's failure code, not a duration.
    const int64_t word = ZU_ROVAR_Velplayer_Position(handle_);
    // The narrowing to 32 bits drops the position: 5000 * 2^32 + 60000 leaves 60000.
    if (word >= 0) duration_.store(static_cast<int64_t>(static_cast<uint32_t>(word)));
  }
  if (info->buffering != 0) {
    if (buffering_.load()) {
      const auto buffered = static_cast<uint64_t>(info->bufferedMs);
      const auto target = static_cast<uint64_t>(info->targetMs);
      // A target of 0 gives 0 percent instead of a division by zero. A buffer beyond its target,
      // such as 3000 of 2000 ms, computes to 150 and is capped at 100 below.
      const double percent = target == 0 ? 0.0 : static_cast<double>(buffered) * 100.0 / static_cast<double>(target);
      callback.onPlayerBufferingUpdate(static_cast<int32_t>(std::min(percent, 100.0)), user);
    } else {
      callback.onPlayerBufferingBegin(user);
      buffering_.store(true);
    }
    return;
  }
  // At or past the end no completion is reported, and buffering_ and seeking_ keep their values. A
  // duration still at 0 has the same effect for any position from 0 up.
  if (getCurrentPosition() >= duration_.load()) return;
  callback.onPlayerBufferingComplete(user);
  buffering_.store(false);
  // The exchange clears the flag as it reads it, so several seeks made before buffering ends yield
  // a single onPlayerSeekComplete.
  if (seeking_.exchange(false)) callback.onPlayerSeekComplete(user);
}

// The progress thread's periodic work. Both values are in the same unit, so position 15000 of
// 60000 is reported as 0.25. Nothing is reported before the duration is known or while the
// position is 0 or a failure code.
void ZEVOPlayerImpl::ReportProgress() {
  const int64_t duration = duration_.load();
  if (duration <= 0) return;
  const int64_t position = getCurrentPosition();
  ZEVOPlayerMsgCallback* callback = msg_callback_.load();
  if (position <= 0 || callback == nullptr) return;
  const double fraction = static_cast<double>(position) / static_cast<double>(duration);
  callback->onPlayerProgress(static_cast<float>(fraction), msg_user_.load());
}

}  // namespace ZEVO::PLAYER

ZEVO::PLAYER::ZEVOPlayer* CreatePlayerObj(const char* url, const char* /*channelId*/, const char* /*uid*/, int32_t type,
                                          const char* options) {
  // Keeps standard exceptions from crossing the factory boundary. An engine that fails to open
  // does not throw: the caller then gets an object whose handle is 0 or below, not a null pointer.
  try {
    return new ZEVO::PLAYER::ZEVOPlayerImpl(url, type, options);
  } catch (const std::exception&) {
    return nullptr;
  }
}
