// The enumerations of the interactive channel; the numbers sent are derived
// from their indexes.
#pragma once

#include "classroom/models/enum_text.h"

namespace kelvo::classroom {

// The "type" of an "onListener" call from the native side is the index.
enum class ListenerTypeEnum {
  // The order is part of the protocol: onCall() in the plug-in turns the incoming number straight
  // into an enumerator, so 0 is this one and 7 is didClientRoleChanged. Inserting or moving an
  // entry would give each later event the wrong meaning.
  didLoadEngineData,
  didJoinChannel,
  startRenderVideoFrame,
  didOccurError,
  connectionDidInterrupted,
  connectionDidLost,
  connectionDidBanned,
  didClientRoleChanged,
  didLeaveChannel,
  remoteDidJoined,
  remoteDidOffline,
  remoteDidVideoMuted,
  remoteDidVideoEnabled,
  remoteDidAudioMuted,
  reportSpeakers,
  remoteVideoStats,
  localVideoStats,
  relaySN,
  startRenderExtraStream,
  getScreenList,
  getWindowList,
  getWindowBuffer,
  extraStreamEvent,
  extraStreamAutoSwitch,
  audioRouteChangedEvent,
  videoSizeChanged,
  audioDeviceStateChanged,
  audioDefaultDeviceChanged,
  videoDeviceStateChanged,
  extraStreamPublishSuccess,
  streamPublishFailed,
  // Index 31, the last one. A new event goes after it, and then the array size below and the "0 to
  // 31" text in the plug-in's onCall() change too.
  updateLocalStreamSuccess
};
template<>
struct EnumNames<ListenerTypeEnum> {
  static constexpr std::string_view type = "ListenerTypeEnum";
  // Names are matched to enumerators by position alone. Too many strings fail to compile, but a
  // missing one only leaves an empty name at the end and shifts those after the gap, so edit both
  // lists together.
  static constexpr std::array<std::string_view, 32> values{
      "didLoadEngineData",        "didJoinChannel",        "startRenderVideoFrame",  "didOccurError",
      "connectionDidInterrupted", "connectionDidLost",     "connectionDidBanned",    "didClientRoleChanged",
      "didLeaveChannel",          "remoteDidJoined",       "remoteDidOffline",       "remoteDidVideoMuted",
      "remoteDidVideoEnabled",    "remoteDidAudioMuted",   "reportSpeakers",         "remoteVideoStats",
      "localVideoStats",          "relaySN",               "startRenderExtraStream", "getScreenList",
      "getWindowList",            "getWindowBuffer",       "extraStreamEvent",       "extraStreamAutoSwitch",
      "audioRouteChangedEvent",   "videoSizeChanged",      "audioDeviceStateChanged", "audioDefaultDeviceChanged",
      "videoDeviceStateChanged",  "extraStreamPublishSuccess", "streamPublishFailed", "updateLocalStreamSuccess"};
};

// "clientRole" is index + 1: broadcaster 1, audience 2.
enum class ClientRoleEnum { broadcaster, audience };
template<>
struct EnumNames<ClientRoleEnum> {
  static constexpr std::string_view type = "ClientRoleEnum";
  // Looked up by index, 0 and 1, and not by the 1 and 2 that setClientRole() sends.
  static constexpr std::array<std::string_view, 2> values{"broadcaster", "audience"};
};

// "sourceType" is the index: screen 1, window 2 (index 0 is never sent).
enum class StreamSourceTypeEnum { unknown, screen, window };
template<>
struct EnumNames<StreamSourceTypeEnum> {
  static constexpr std::string_view type = "StreamSourceTypeEnum";
  // The first entry keeps the place of index 0; without it screen would become 0 and window 1, and
  // the plug-in sends these values with no offset.
  static constexpr std::array<std::string_view, 3> values{"unknown", "screen", "window"};
};

// "event" of the share events.
enum class ExtraStreamEventEnum {
  windowNotExist,
  unAuthorized,
  windowIsHidden,
  beginAutoSwitchWindow,
  endAutoSwitchWindow
};
template<>
struct EnumNames<ExtraStreamEventEnum> {
  static constexpr std::string_view type = "ExtraStreamEventEnum";
  static constexpr std::array<std::string_view, 5> values{"windowNotExist", "unAuthorized", "windowIsHidden",
                                                          "beginAutoSwitchWindow", "endAutoSwitchWindow"};
};

// Camera profiles; the settings cache stores the index as "videoProfile".
enum class VideoProfileEnum {
  // Stored indexes outlive the program run, so the order must not change: a cached 11 means
  // profile_720P, and an entry inserted before it would turn that setting into another profile.
  profile_240P_3,
  profile_240P_4,
  profile_360P,
  profile_360P_3,
  profile_360P_4,
  profile_360P_6,
  profile_360P_9,
  profile_480P_3,
  profile_480P_6,
  profile_480P_8,
  profile_480P_9,
  profile_720P,
  profile_720P_3,
  // This and the next entry follow the 720P ones, so a larger index does not mean a larger
  // picture.
  profile_504P_1,
  profile_576P_1,
  // The default is index 15, not 0: a zero-initialised value is profile_240P_3 instead.
  profile_DEFAULT
};
template<>
struct EnumNames<VideoProfileEnum> {
  static constexpr std::string_view type = "VideoProfileEnum";
  // Same positional rule as for the event names: sixteen strings in the order of the enumerators.
  static constexpr std::array<std::string_view, 16> values{
      "profile_240P_3", "profile_240P_4", "profile_360P",   "profile_360P_3", "profile_360P_4", "profile_360P_6",
      "profile_360P_9", "profile_480P_3", "profile_480P_6", "profile_480P_8", "profile_480P_9", "profile_720P",
      "profile_720P_3", "profile_504P_1", "profile_576P_1", "profile_DEFAULT"};
};

// Only written into a log line.
enum class MediaTypeEnum { none, audioOnly, videoOnly, audioAndVideo };
template<>
struct EnumNames<MediaTypeEnum> {
  static constexpr std::string_view type = "MediaTypeEnum";
  static constexpr std::array<std::string_view, 4> values{"none", "audioOnly", "videoOnly", "audioAndVideo"};
};

}  // namespace kelvo::classroom
