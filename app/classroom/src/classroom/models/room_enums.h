// The enumerations that the room systems and the classroom screens share; their
// value order is fixed because indexes leave the process.
#pragma once

#include "classroom/models/enum_text.h"

namespace kelvo::classroom {

// Which of audio and video a stream carries; the signalling context sends index + 1.
enum class StreamType { audioAndVideo, audioOnly, videoOnly, noneAudioNorVideo };
// Entry i of values is the text of the enumerator with index i, so both lists must change together
// and in the same order. For example, videoOnly has index 2, its text is values[2], and the
// signalling context carries it as 3.
template<>
struct EnumNames<StreamType> {
  static constexpr std::string_view type = "StreamType";
  // The array size is written out by hand: a surplus name does not compile, but a missing one
  // leaves an empty text at the end without any error.
  static constexpr std::array<std::string_view, 4> values{"audioAndVideo", "audioOnly", "videoOnly",
                                                          "noneAudioNorVideo"};
};

// RoomSystem treats camera as one case and the other two as another: a stream in any mode but
// camera goes into the single share slot instead of the camera list.
enum class StreamMode { camera, screen, window };
template<>
struct EnumNames<StreamMode> {
  static constexpr std::string_view type = "StreamMode";
  static constexpr std::array<std::string_view, 3> values{"camera", "screen", "window"};
};

// The signalling context sends the index as "role".
enum class ClientRole { guest, compere };
// The names follow the indexes sent as the role, so guest is 0 and compere is 1. Swapping the
// enumerators would swap the roles on the wire, even with the names swapped too.
template<>
struct EnumNames<ClientRole> {
  static constexpr std::string_view type = "ClientRole";
  static constexpr std::array<std::string_view, 2> values{"guest", "compere"};
};

// An engine route value r (-1 to 5) is index r + 1.
enum class AudioRoutingEnum {
  // The engine's -1 lands here as index 0; its 3 becomes index 4, routing_Speakerphone, and its 5
  // becomes index 6, the last one.
  routing_Default,
  routing_Headset,
  routing_Earpiece,
  routing_HeadsetNoMic,
  routing_Speakerphone,
  routing_Loudspeaker,
  routing_HeadsetBluetooth
};
// Seven names for the seven route values from -1 to 5. RoomSystem prints a route change through
// this kind of text in its log, so a shifted entry would report the wrong route.
template<>
struct EnumNames<AudioRoutingEnum> {
  static constexpr std::string_view type = "AudioRoutingEnum";
  static constexpr std::array<std::string_view, 7> values{
      "routing_Default",      "routing_Headset",     "routing_Earpiece",        "routing_HeadsetNoMic",
      "routing_Speakerphone", "routing_Loudspeaker", "routing_HeadsetBluetooth"};
};

// Sent as "deviceType" on the interactive channel.
enum class AudioDeviceType { device_Input, device_Output };
// Index 0 is input and index 1 is output, and the names keep that order.
template<>
struct EnumNames<AudioDeviceType> {
  static constexpr std::string_view type = "AudioDeviceType";
  static constexpr std::array<std::string_view, 2> values{"device_Input", "device_Output"};
};

// Stored in the settings cache as "liveResolution" and "screenCaptureResolution".
enum class VideoResolutionType { videoResolution720p, videoResolution1080p };
// Because the choice outlives the process in the cache, a new resolution belongs at the end of
// both lists; an insertion before 1080p would shift its index.
template<>
struct EnumNames<VideoResolutionType> {
  static constexpr std::string_view type = "VideoResolutionType";
  static constexpr std::array<std::string_view, 2> values{"videoResolution720p", "videoResolution1080p"};
};

// What the room system tells the one device listener (the desktop bottom bar).
enum class DeviceListenerType { audioDeviceListRefresh, audioDeviceInputChange, videoDeviceListRefresh };
// The names stand in declaration order; a new listener type needs its name at the same position
// and a larger array size.
template<>
struct EnumNames<DeviceListenerType> {
  static constexpr std::string_view type = "DeviceListenerType";
  static constexpr std::array<std::string_view, 3> values{"audioDeviceListRefresh", "audioDeviceInputChange",
                                                          "videoDeviceListRefresh"};
};

// The engine driver's events; index i is the interactive channel's event type i.
enum class RtcListenerType {
  // The numbering starts at 0 and has no gaps, so this is event type 0 and videoDeviceStateChanged
  // is 28. Inserting or removing an enumerator in the middle renumbers every later event against
  // the channel.
  didLoadEngineData,
  didJoinChannel,
  startRenderVideoFrame,
  // RoomSystem reads this by phase: before the engine has loaded it fails the join, afterwards it
  // becomes onError, and during a reconnection of a loaded room it is dropped.
  didOccurError,
  // Among the three connection events, this is the one on which RoomSystem starts a reconnection.
  connectionDidInterrupted,
  connectionDidLost,
  connectionDidBanned,
  // Carries a bool in RoomSystem's handling: true makes the local user the broadcaster.
  didClientRoleChanged,
  // During a reconnection this ends the wait for the old channel early; otherwise RoomSystem does
  // nothing on it.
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
  audioRouteChanged,
  videoSizeChanged,
  audioDeviceStateChanged,
  audioDefaultDeviceChanged,
  videoDeviceStateChanged
};
// RoomSystem writes these names to its log for each engine event except the statistics and speaker
// reports, so they should stay in step with the enumerators.
template<>
struct EnumNames<RtcListenerType> {
  static constexpr std::string_view type = "RtcListenerType";
  static constexpr std::array<std::string_view, 29> values{
      "didLoadEngineData",     "didJoinChannel",      "startRenderVideoFrame",  "didOccurError",
      "connectionDidInterrupted", "connectionDidLost", "connectionDidBanned",   "didClientRoleChanged",
      "didLeaveChannel",       "remoteDidJoined",     "remoteDidOffline",       "remoteDidVideoMuted",
      "remoteDidVideoEnabled", "remoteDidAudioMuted", "reportSpeakers",         "remoteVideoStats",
      "localVideoStats",       "relaySN",             "startRenderExtraStream", "getScreenList",
      "getWindowList",         "getWindowBuffer",     "extraStreamEvent",       "extraStreamAutoSwitch",
      "audioRouteChanged",     "videoSizeChanged",    "audioDeviceStateChanged", "audioDefaultDeviceChanged",
      "videoDeviceStateChanged"};
};

// The signalling client's events to the room state machine.
enum class SocketListenerType {
  // Leads to a reconnection once the engine has loaded and to a failed join before that.
  error,
  createRoom,
  // Carries the list of users already in the room; RoomSystem loads the engine after it has placed
  // them.
  joinRoom,
  userLeaveRoom,
  updateUserInfo,
  updateRoomInfo,
  onStopUserShare,
  onStopUserCamera,
  onStopUserMic,
  onUserKickout
};
// The ten names repeat the enumerators in order; the position is the only link between the two
// lists.
template<>
struct EnumNames<SocketListenerType> {
  static constexpr std::string_view type = "SocketListenerType";
  static constexpr std::array<std::string_view, 10> values{
      "error",          "createRoom",      "joinRoom",         "userLeaveRoom", "updateUserInfo",
      "updateRoomInfo", "onStopUserShare", "onStopUserCamera", "onStopUserMic", "onUserKickout"};
};

// The room events that the classroom screens receive.
enum class RoomSystemListenerType {
  onCreateRoom,
  // Sent with true once the engine has loaded, which is before the channel is joined;
  // onJoinChannel follows after the channel join.
  onJoinRoom,
  onJoinChannel,
  onRemoteUserJoin,
  onRemoteUserLeave,
  onNewRemoteStream,
  onRemoveRemoteStream,
  onUpdateRemoteStream,
  onLocalCameraStreamPushSuccess,
  onLocalCameraStreamDidRemove,
  onRemoteCameraStreamPullSuccess,
  onStartScreenSharing,
  onStopScreenSharing,
  onGetScreenList,
  onGetWindowList,
  onGetWindowBuffer,
  onShareWindowNotExist,
  onReporterAudioVolume,
  onStopUserShare,
  onStopUserCamera,
  onStopUserMic,
  onUserKickout,
  onLivingStatusChanged,
  onAllAudioMuteStatusChanged,
  // Carries a text with the reason. It reports a failed join, at most once per join, and also
  // engine errors in a running room.
  onError,
  // Opens a reconnection. It is followed by onReconnectSuccess or onReconnectFailed unless the
  // room is left first.
  onLostConnect,
  onReconnectSuccess,
  onReconnectFailed
};
// The 28 names follow the declaration order above, one for each event.
template<>
struct EnumNames<RoomSystemListenerType> {
  static constexpr std::string_view type = "RoomSystemListenerType";
  static constexpr std::array<std::string_view, 28> values{"onCreateRoom",
                                                           "onJoinRoom",
                                                           "onJoinChannel",
                                                           "onRemoteUserJoin",
                                                           "onRemoteUserLeave",
                                                           "onNewRemoteStream",
                                                           "onRemoveRemoteStream",
                                                           "onUpdateRemoteStream",
                                                           "onLocalCameraStreamPushSuccess",
                                                           "onLocalCameraStreamDidRemove",
                                                           "onRemoteCameraStreamPullSuccess",
                                                           "onStartScreenSharing",
                                                           "onStopScreenSharing",
                                                           "onGetScreenList",
                                                           "onGetWindowList",
                                                           "onGetWindowBuffer",
                                                           "onShareWindowNotExist",
                                                           "onReporterAudioVolume",
                                                           "onStopUserShare",
                                                           "onStopUserCamera",
                                                           "onStopUserMic",
                                                           "onUserKickout",
                                                           "onLivingStatusChanged",
                                                           "onAllAudioMuteStatusChanged",
                                                           "onError",
                                                           "onLostConnect",
                                                           "onReconnectSuccess",
                                                           "onReconnectFailed"};
};

}  // namespace kelvo::classroom
