// The player object that the SDK hands to the player plug-in, and the two
// callback interfaces the plug-in registers with it.
//
//   ZEVO::PLAYER::ZEVOPlayer* player = CreatePlayerObj(url, channelId, uid, 1, nullptr);
//   player->setPlayerMsgCallback(&events, reinterpret_cast<int64_t>(&events));
//   player->setPlayerVideoFrameCallback(&frames, reinterpret_cast<int64_t>(&frames));
//   player->prepare();            // onPlayerPrepared follows on an engine thread
//   player->play();
//   ...
//   player->releasePlayer();      // joins every thread that calls back; `player` is gone
//
// The interfaces carry no data and cannot be deleted through: an object ends
// only by its own release operation. Callbacks run on engine threads or on the
// SDK's progress thread, never with an SDK lock held, and must not release the
// player from inside a callback. The order of the virtual operations is part of
// the binary interface.
#pragma once

#include <cstdint>

#include "zevo_player/export.h"

namespace ZEVO::PLAYER {

// One RGBA frame as the engine renders it; valid only during onVideoFrame, and
// the pixels belong to the engine. Plane 0 holds the pixels, 4 bytes each,
// rows `lineSizes[0]` bytes apart.
struct ZEVOPlayerVideoFrame {
  uint8_t* planes[3];
  int32_t lineSizes[3];
  int32_t width;
  int32_t height;
  int32_t kind;
  int64_t pts;
  int32_t reserved0;
  int32_t padding0;
  int64_t reserved1;
  int64_t sequence;
  int32_t sarNum;
  int32_t sarDen;
  int64_t privateTime[2];
};
static_assert(sizeof(ZEVOPlayerVideoFrame) == 104);

class ZEVOPlayerMsgCallback {
 public:
  virtual void onPlayerPrepared(int64_t user) = 0;
  virtual void onPlayerReserved(int64_t user) = 0;
  virtual void onPlayerFinish(int64_t user) = 0;
  virtual void onPlayerBufferingBegin(int64_t user) = 0;
  virtual void onPlayerBufferingUpdate(int32_t percent, int64_t user) = 0;
  virtual void onPlayerBufferingComplete(int64_t user) = 0;
  // Position divided by duration; not clamped to 1.
  virtual void onPlayerProgress(float fraction, int64_t user) = 0;
  virtual void onPlayerSizeChanged(int32_t width, int32_t height, int64_t user) = 0;
  virtual void onPlayerSeekResult(bool ok, int64_t user) = 0;
  virtual void onPlayerSeekComplete(int64_t user) = 0;
  // `what` classifies the engine code in `extra`: 1 video start, 2 ended early,
  // 3 probe or audio decoder, 4 open.
  virtual void onPlayerError(int32_t what, int32_t extra, int64_t user) = 0;

 protected:
  ~ZEVOPlayerMsgCallback() = default;
};

class ZEVOPlayerVideoFrameCallback {
 public:
  virtual int32_t onVideoFrame(const ZEVOPlayerVideoFrame* frame, int64_t user) = 0;

 protected:
  ~ZEVOPlayerVideoFrameCallback() = default;
};

class ZEVOPlayer {
 public:
  virtual int64_t setPlayerMsgCallback(ZEVOPlayerMsgCallback* callback, int64_t user) = 0;
  virtual int64_t setPlayerVideoFrameCallback(ZEVOPlayerVideoFrameCallback* callback, int64_t user) = 0;
  virtual int64_t prepare() = 0;
  virtual void setPlayerView(void* window) = 0;
  virtual void reservedOperation() = 0;
  virtual int64_t play() = 0;
  virtual int64_t pause() = 0;
  virtual int64_t stop() = 0;
  virtual bool seekTo(int32_t seconds) = 0;
  virtual bool preciseSeekTo(int32_t seconds) = 0;
  virtual int64_t getCurrentPosition() = 0;
  virtual int64_t getDuration() = 0;
  virtual bool setVolume(float volume) = 0;
  virtual float getVolume() = 0;
  virtual int64_t setMute(bool mute) = 0;
  virtual bool isMute() = 0;
  virtual void setPlaybackRate(float rate) = 0;
  virtual float getPlaybackRate() = 0;
  // The engine's stream-input call without its handle; -1 without an engine player.
  virtual int64_t writeStream(uint32_t type, const void* data, int32_t length, int64_t ptsMs, int64_t dtsMs,
                              int32_t key, const void* audioParams) = 0;
  virtual void releasePlayer() = 0;

 protected:
  ~ZEVOPlayer() = default;
};

}  // namespace ZEVO::PLAYER

// type 1 opens a recorded (seekable) stream, 0 a live one (a stream-input player
// when `options` is JSON with "inputStream" 1); the texts are read during the
// call only and `options` may be null. Null only when memory runs out; the
// caller owns the object until releasePlayer.
extern "C" ZEVO_PLAYER_EXPORT ZEVO::PLAYER::ZEVOPlayer* CreatePlayerObj(const char* url, const char* channelId,
                                                                        const char* uid, int32_t type,
                                                                        const char* options);
