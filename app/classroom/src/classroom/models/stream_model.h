// One published stream, local or remote, and the observable that the room's
// lists and users share for it.
#pragma once

#include "classroom/models/observable.h"
#include "classroom/models/room_enums.h"
#include "classroom/models/stats_model.h"
#include "classroom/models/texture_model.h"

#include <QString>
#include <memory>
#include <optional>

namespace kelvo::classroom {

struct StreamModel {
  QString userId;
  QString nickname;
  QString streamName;
  // Milliseconds since the epoch, as decimal text.
  std::optional<QString> createTime;
  // Empty until the engine reports it; a remote context may leave it out (unset).
  std::optional<QString> relaySN = QString();
  StreamMode streamMode = StreamMode::camera;
  StreamType streamType = StreamType::audioAndVideo;
  std::optional<TextureModel> texture;
  std::optional<StatsModel> stats;
  ClientRole clientRole = ClientRole::guest;
};

// Streams are immutable once shared: a change is a changed copy set into the
// stream's observable, which tells its listeners.
using StreamPtr = std::shared_ptr<const StreamModel>;
using ObservableStream = Observable<StreamPtr>;
// One observable per stream, shared by the camera-stream list and its user's streams.
using StreamRef = std::shared_ptr<ObservableStream>;

inline StreamRef makeStreamRef(StreamModel stream) {
  return std::make_shared<ObservableStream>(std::make_shared<const StreamModel>(std::move(stream)));
}

}  // namespace kelvo::classroom
