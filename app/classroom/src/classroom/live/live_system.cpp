/*
 * Turns a snapshot of the room into the JSON of a merge task and wraps it as a signalling message.
 * updateMergeStreamTask has buildTask pick the canvas size and either the share layout or the
 * grid; each stream placed goes with its tile to an InputBuilder, which makes an icon entry and a
 * video entry from it and settles their final order. The version counter is the only state kept
 * between tasks, and it lives in the single instance so that all tasks share one sequence.
 */
#include "classroom/live/live_system.h"

#include "classroom/models/cached_settings.h"
#include "classroom/signalling/signalling_writer.h"
#include "classroom/signalling/socket_key.h"
#include "core/log/log.h"
#include "core/net/address_log_form.h"
#include "core/services/preferences.h"

namespace kelvo::classroom {

namespace {

using Json = nlohmann::ordered_json;

const QString tag = QStringLiteral("[LiveSystem]");
// Written as z into the layouts: a video gets a higher number than the icon that shares its tile.
constexpr int streamZ = 5;
constexpr int iconZ = 4;
constexpr int iconSize = 80;

std::string utf8(const QString& text) { return text.toStdString(); }

Json layoutOf(const Tile& tile, int z) {
  Json layout = Json::object();
  layout[SocketKey::w] = tile.width;
  layout[SocketKey::h] = tile.height;
  layout[SocketKey::x] = tile.x;
  layout[SocketKey::y] = tile.y;
  layout[SocketKey::z] = z;
  layout[SocketKey::scale] = 1;
  return layout;
}

// Collects the task's input entries. It keeps a reference to the MergeTaskInput, which must
// therefore outlive it, and stamps the same version on every entry.
class InputBuilder {
public:
  InputBuilder(const MergeTaskInput& input, bool isLeaving, int version)
      : _input(input), _isLeaving(isLeaving), _version(version) {}

  // Each stream contributes its icon, then its video.
  void place(const StreamModel& stream, const Tile& tile) {
    _built.push_back(icon(stream, tile));
    _built.push_back(video(stream, tile));
  }

  // Icons first, in reverse order of building; then the videos in order.
  Json ordered() const {
    // Placing A and then B builds icon A, video A, icon B, video B; the result is icon B, icon A,
    // video A, video B.
    const auto isIcon = [](const Json& input) { return input[SocketKey::inputType] == "image"; };
    Json inputs = Json::array();
    for (auto input = _built.rbegin(); input != _built.rend(); ++input) {
      if (isIcon(*input)) inputs.push_back(*input);
    }
    for (const Json& input : _built) {
      if (!isIcon(input)) inputs.push_back(input);
    }
    return inputs;
  }

private:
  // Without a teacherUserId no stream counts as the teacher's, and isLeaving then changes nothing
  // in the entries.
  bool isTeacher(const StreamModel& stream) const {
    return _input.teacherUserId && stream.userId == *_input.teacherUserId;
  }

  Json icon(const StreamModel& stream, const Tile& tile) const {
    // The image and the suffix of the entry's id change together, so the offline icon goes out
    // under another sid than the usual one.
    const bool offline = _isLeaving && isTeacher(stream);
    Json input = Json::object();
    input[SocketKey::sid] = utf8(stream.streamName + (offline ? QStringLiteral("_offlineIconImage")
                                                              : QStringLiteral("_iconImage")));
    input[SocketKey::src] = utf8(offline ? LiveSystem::offlineIconImageUrl() : LiveSystem::iconImageUrl());
    input[SocketKey::inputType] = "image";
    input[SocketKey::urlType] = "live";
    input[SocketKey::ver] = _version;
    // Centres the fixed-size icon on the tile: a 640 by 360 tile at 0, 0 puts it at x = 320 - 40 =
    // 280 and y = 180 - 40 = 140.
    const Tile iconTile{tile.x + tile.width / 2 - iconSize / 2, tile.y + tile.height / 2 - iconSize / 2, iconSize,
                        iconSize};
    input[SocketKey::layout] = layoutOf(iconTile, iconZ);
    return input;
  }

  Json video(const StreamModel& stream, const Tile& tile) const {
    const QString relay = stream.relaySN.value_or(QString());
    bool enableVideo = true;
    bool enableAudio = true;
    // Only camera streams are switched by their type; a share keeps picture and sound enabled,
    // even while the teacher leaves. An audioOnly camera gives enableVideo false and enableAudio
    // true, and the leaving teacher's camera has both false whatever its type.
    if (stream.streamMode == StreamMode::camera) {
      const bool dark = _isLeaving && isTeacher(stream);
      const StreamType type = stream.streamType;
      enableVideo = !dark && type != StreamType::audioOnly && type != StreamType::noneAudioNorVideo;
      enableAudio = !dark && type != StreamType::videoOnly && type != StreamType::noneAudioNorVideo;
    }
    Json input = Json::object();
    input[SocketKey::sid] = utf8(relay);
    input[SocketKey::src] = utf8(relay);
    input[SocketKey::inputType] = "video";
    input[SocketKey::urlType] = relay.contains(QLatin1String("rtmp://")) ? "live" : "rtc";
    input[SocketKey::enableVideo] = enableVideo;
    input[SocketKey::enableAudio] = enableAudio;
    input[SocketKey::ver] = _version;
    input[SocketKey::layout] = layoutOf(tile, streamZ);
    return input;
  }

  const MergeTaskInput& _input;
  bool _isLeaving;
  int _version;
  std::vector<Json> _built;
};

}  // namespace

LiveSystem& LiveSystem::instance() {
  static LiveSystem system;
  return system;
}

QString LiveSystem::iconImageUrl() {
  return Preferences::instance().stringOr(QStringLiteral("config/liveIconImageUrl"),
                                          QStringLiteral("https://img.kelvo.app/live/camera_icon.png"));
}

QString LiveSystem::offlineIconImageUrl() {
  return Preferences::instance().stringOr(QStringLiteral("config/liveOfflineIconImageUrl"),
                                          QStringLiteral("https://img.kelvo.app/live/camera_offline.png"));
}

Json LiveSystem::buildTask(const MergeTaskInput& input, bool isLeaving) const {
  // Read anew for each task, so a changed setting takes effect with the next one. Any value other
  // than the 1080p index gives 1280 by 720.
  const bool hd = cachedSettings().debugParam.liveResolution ==
                  static_cast<int>(VideoResolutionType::videoResolution1080p);
  const int width = hd ? 1920 : 1280;
  const int height = hd ? 1080 : 720;

  Json output = Json::object();
  output[SocketKey::dst] = input.pushAddress ? Json(utf8(*input.pushAddress)) : Json(nullptr);
  output[SocketKey::outW] = width;
  output[SocketKey::outH] = height;
  output[SocketKey::outBitrate] = 2000;
  Json task = Json::object();
  task[SocketKey::tid] = utf8(input.roomId);
  task[SocketKey::ttype] = 2;
  task[SocketKey::output] = std::move(output);

  InputBuilder inputs(input, isLeaving, _taskVersion);
  // Counts null entries too, which keeps tile i matched to camera entry i in both layouts.
  const int count = static_cast<int>(input.cameraStreams.size());
  // An empty relay id counts as set for the share; only a missing one does not.
  if (input.share && input.share->relaySN) {
    const ShareTiles tiles = shareTiles(count, width, height, input.shareFillsCanvas);
    inputs.place(*input.share, tiles.share);
    // Bounded by the tiles, not the streams: a share that fills the canvas yields no camera tiles,
    // so no camera is placed.
    for (std::size_t i = 0; i < tiles.cameras.size(); ++i) {
      if (input.cameraStreams[i]) inputs.place(*input.cameraStreams[i], tiles.cameras[i]);
    }
  } else {
    const std::vector<Tile> tiles = gridTiles(count, width, height);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      const StreamPtr& stream = input.cameraStreams[i];
      // A skipped stream leaves its tile empty; the others are not moved up to close the gap.
      if (stream && stream->relaySN && !stream->relaySN->isEmpty()) inputs.place(*stream, tiles[i]);
    }
  }
  task[SocketKey::input] = inputs.ordered();
  return task;
}

Json LiveSystem::updateMergeStreamTask(const MergeTaskInput& input, bool isLeaving) {
  Json task = buildTask(input, isLeaving);
  // Encoded before the log copy is altered, so the message carries the push address exactly as it
  // was given.
  const QByteArray encoded = signalling::encode(task);
  Json shown = task;
  if (input.pushAddress) shown[SocketKey::output][SocketKey::dst] = utf8(addressLogForm(*input.pushAddress));
  logI(tag, QString::fromUtf8(signalling::encode(shown)));
  // Raised only after buildTask has stamped the current number, so the first task carries 0 and
  // the second 1. Each call uses up a version, whatever the caller does with the message.
  ++_taskVersion;
  return signalling::mergeMessage(encoded);
}

}  // namespace kelvo::classroom
