// The records and values that cross the real-time interaction library's calls
// and callbacks. The layouts are part of the library's binary interface: every
// field sits at a fixed byte offset, checked below.
//
//   ZEVO::INTERACT::DeviceInfo* cameras = ZEVO::INTERACT::ZEVOInteract::GetVideoDeviceList(&count);
//   use(cameras[0].id, cameras[0].name);        // NUL-terminated UTF-8, cut to the field
//   ZEVO::INTERACT::ZEVOInteract::FreeDeviceList(cameras);
//
// Texts inside records are NUL-terminated within their field; a text that fills
// its field has no terminator, so readers stop at the field's end. Texts and
// pixels reached by pointer belong to the library and are valid only during the
// call that hands them out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ZEVO::INTERACT {

// Pixel layouts the library can deliver (SetVideoFormatPreference).
enum VideoFrameFormat : int32_t {
  kVideoFrameFormatI420 = 1,
  // 4 bytes a pixel in the order red, green, blue, alpha; rows packed.
  kVideoFrameFormatRGBA = 2,
};

// What a published extra stream shows (StartScreenCapture, OnStreamPublishFailed ...).
enum StreamSourceType : int32_t {
  kStreamSourceCamera = 0,
  kStreamSourceScreen = 1,
  kStreamSourceWindow = 2,
};

// GetAudioDeviceList, SetAudioDevice and the audio device events.
enum AudioDeviceType : int32_t {
  kAudioDeviceRecording = 0,
  kAudioDevicePlayout = 1,
};

// The state in the device events; the library reports a device that can be used as active.
enum DeviceState : int32_t {
  kDeviceStateActive = 1,
  kDeviceStateDisabled = 2,
  kDeviceStateNotPresent = 4,
  kDeviceStateUnplugged = 8,
};

// SetClientRole and OnClientRoleChanged.
enum ClientRole : int32_t {
  kClientRoleBroadcaster = 1,
  kClientRoleAudience = 2,
};

// OnExtraStreamEvent: what happened to a shared window.
enum ExtraStreamEvent : int32_t {
  kExtraStreamWindowNotExist = 0,
  kExtraStreamUnauthorized = 1,
  kExtraStreamWindowIsHidden = 2,
  kExtraStreamBeginAutoSwitchWindow = 3,
  kExtraStreamEndAutoSwitchWindow = 4,
};

struct DeviceInfo {
  char id[512];
  char name[512];
};

struct VideoFrameInfo {
  int32_t format;  // VideoFrameFormat
  int32_t width;
  int32_t height;
  int32_t rotation;     // degrees clockwise: 0, 90, 180, 270
  int64_t timestampMs;  // capture or render time on the library's clock
  const uint8_t* data;  // width * height pixels in `format`; null when the frame carries none
  uint8_t reserved[32];
};

struct ScreenCaptureSourceInfo {
  int32_t sourceType;  // StreamSourceType: a screen or a window
  int32_t reserved;
  int64_t id;
  char name[1024];
  VideoFrameInfo thumbnail;
};

struct AudioVolumeInfo {
  char uid[128];
  int32_t volume;  // 0 to 255
};

struct LocalVideoStats {
  int32_t bitrate;  // kbit/s sent
  int32_t frameRate;
  int32_t encodedFrameRate;
  int32_t width;
  int32_t height;
  int32_t targetBitrate;
  const char* statsJson;  // a JSON object with the transport figures; may be null
  int32_t statsJsonLength;
};

struct RemoteVideoStats {
  char uid[128];
  int32_t delay;  // ms from capture to render
  int32_t width;
  int32_t height;
  int32_t bitrate;  // kbit/s received
  int32_t frameRate;
  int32_t renderFrameRate;
  int32_t packetLossRate;
  int32_t streamType;
  const char* statsJson;  // a JSON object with the transport figures; may be null
  int32_t statsJsonLength;
};

static_assert(sizeof(DeviceInfo) == 1024);
static_assert(offsetof(DeviceInfo, id) == 0 && offsetof(DeviceInfo, name) == 512);

static_assert(sizeof(VideoFrameInfo) == 64);
static_assert(offsetof(VideoFrameInfo, width) == 4 && offsetof(VideoFrameInfo, height) == 8);
static_assert(offsetof(VideoFrameInfo, data) == 24);

static_assert(sizeof(ScreenCaptureSourceInfo) == 1104);
static_assert(offsetof(ScreenCaptureSourceInfo, id) == 8 && offsetof(ScreenCaptureSourceInfo, name) == 16);
static_assert(offsetof(ScreenCaptureSourceInfo, thumbnail) == 1040);

static_assert(sizeof(AudioVolumeInfo) == 132);
static_assert(offsetof(AudioVolumeInfo, uid) == 0 && offsetof(AudioVolumeInfo, volume) == 128);

static_assert(offsetof(LocalVideoStats, bitrate) == 0 && offsetof(LocalVideoStats, frameRate) == 4);
static_assert(offsetof(LocalVideoStats, width) == 12 && offsetof(LocalVideoStats, height) == 16);
static_assert(offsetof(LocalVideoStats, statsJson) == 24 && offsetof(LocalVideoStats, statsJsonLength) == 32);

static_assert(offsetof(RemoteVideoStats, uid) == 0 && offsetof(RemoteVideoStats, width) == 132);
static_assert(offsetof(RemoteVideoStats, height) == 136 && offsetof(RemoteVideoStats, bitrate) == 140);
static_assert(offsetof(RemoteVideoStats, frameRate) == 144);
static_assert(offsetof(RemoteVideoStats, statsJson) == 160 && offsetof(RemoteVideoStats, statsJsonLength) == 168);

}  // namespace ZEVO::INTERACT
