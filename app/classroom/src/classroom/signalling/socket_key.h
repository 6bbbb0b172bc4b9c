// Every key and fixed value of the signalling protocol, as it appears on the wire.
#pragma once

namespace kelvo::classroom::SocketKey {

// These are plain C strings, so == between two of them compares addresses. Compare them through a
// JSON value or a string class, as sendMsg does with the subtype.
inline constexpr const char* type = "type";
// Serves as a type, as the subtype of a host command and as the key of that command's content, so
// changing its text changes all three.
inline constexpr const char* message = "message";
inline constexpr const char* subtype = "subtype";
inline constexpr const char* retCode = "retCode";
inline constexpr const char* userId = "userId";
inline constexpr const char* roomId = "roomId";
inline constexpr const char* host = "host";
inline constexpr const char* join = "join";
inline constexpr const char* create = "create";
inline constexpr const char* leave = "leave";
inline constexpr const char* platform = "platform";
inline constexpr const char* sns = "sns";
inline constexpr const char* sn = "sn";
// The wire spelling mixes styles: relay_sn here, userId above and livePushAddr below. Take it from
// the value and not from the constant's name.
inline constexpr const char* relaySN = "relay_sn";
inline constexpr const char* camera = "camera";
inline constexpr const char* enableVideo = "enable_video";
inline constexpr const char* enableAudio = "enable_audio";
inline constexpr const char* screen = "screen";
inline constexpr const char* window = "window";
inline constexpr const char* streamType = "stream_type";
inline constexpr const char* createTime = "create_time";
inline constexpr const char* error = "error";
// Names a subtype and also the member that holds the payload. That member is Base64 in a user
// context and plain JSON text in a room context.
inline constexpr const char* context = "context";
inline constexpr const char* users = "users";
inline constexpr const char* mergecontext = "mergecontext";
inline constexpr const char* keepalive = "keepalive";
inline constexpr const char* nickname = "nickname";
inline constexpr const char* role = "role";
// All lower case on the wire, unlike the constant's name.
inline constexpr const char* roomContext = "roomcontext";
inline constexpr const char* living = "living";
inline constexpr const char* allAudioMute = "all_audio_mute";
inline constexpr const char* event = "event";
// The writer's host commands set only this one of the pair; from is compared with the room's host
// when a command comes in.
inline constexpr const char* to = "to";
inline constexpr const char* from = "from";
inline constexpr const char* content = "content";
inline constexpr const char* kickout = "kickout";
inline constexpr const char* stopShare = "stop_share";
inline constexpr const char* stopCamera = "stop_camera";
inline constexpr const char* stopMic = "stop_mic";
inline constexpr const char* topic = "topic";
inline constexpr const char* livePushAddr = "livePushAddr";
inline constexpr const char* livePullAddr = "livePullAddr";
inline constexpr const char* livePullFlvAddr = "livePullFlvAddr";
// Has the same text as the constant type above, but is separate: editing one leaves the other as
// it was.
inline constexpr const char* inputType = "type";
inline constexpr const char* tid = "tid";
inline constexpr const char* ttype = "ttype";
inline constexpr const char* output = "output";
inline constexpr const char* input = "input";
inline constexpr const char* dst = "dst";
inline constexpr const char* sid = "sid";
inline constexpr const char* src = "src";
inline constexpr const char* layout = "layout";
// The three v_ keys are distinct from the plain w and h below, so the two sets can't be swapped.
inline constexpr const char* outW = "v_w";
inline constexpr const char* outH = "v_h";
inline constexpr const char* outBitrate = "v_bitrate";
inline constexpr const char* w = "w";
inline constexpr const char* h = "h";
inline constexpr const char* x = "x";
inline constexpr const char* y = "y";
inline constexpr const char* z = "z";
inline constexpr const char* scale = "scale";
inline constexpr const char* urlType = "url_type";
inline constexpr const char* ver = "ver";

}  // namespace kelvo::classroom::SocketKey
