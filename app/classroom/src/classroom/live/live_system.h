// Builds the stream-merge task of the live broadcast: how the server's media
// service lays the room's streams out on one canvas and where it pushes it.
#pragma once

#include "classroom/live/merge_layout.h"
#include "classroom/models/stream_model.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace kelvo::classroom {

// What the room shows at the moment the task is built.
struct MergeTaskInput {
  QString roomId;
  // The room information's push address; null on the wire when unset.
  std::optional<QString> pushAddress;
  // The camera-stream list, own stream first.
  std::vector<StreamPtr> cameraStreams;
  // The running share, own or another user's.
  StreamPtr share;
  // The own camera stream's user: the teacher, whose camera goes dark while leaving.
  std::optional<QString> teacherUserId;
  bool shareFillsCanvas = false;
};

class LiveSystem {
public:
  static LiveSystem& instance();

  // The merge message ({"type", "subtype", "mergecontext": Base64 of the task's
  // UTF-8 JSON}). Every task carries the next version, from 0 on, for the
  // life of the process.
  nlohmann::ordered_json updateMergeStreamTask(const MergeTaskInput& input, bool isLeaving);

  int taskVersion() const { return _taskVersion; }

  static QString iconImageUrl();
  static QString offlineIconImageUrl();

private:
  LiveSystem() = default;
  nlohmann::ordered_json buildTask(const MergeTaskInput& input, bool isLeaving) const;

  int _taskVersion = 0;
};

}  // namespace kelvo::classroom
