// The live broadcast: the merge task sent while the class is live, and the
// push-status report to the backend.
#include "classroom/live/live_system.h"
#include "classroom/room/room_system.h"
#include "core/log/log.h"
#include "core/net/net_work_api_manager.h"
#include "core/net/response_data.h"
#include "core/services/clock.h"

namespace kelvo::classroom {

namespace {
// Puts the class on the air and takes it off by flipping the living flag in the room info. That
// flag gates the merge task: while it is false, no new layout is sent. Each task is built afresh
// from the camera list, the share and the canvas choice, so callers change the room state first
// and ask for an update afterwards. A repeating timer reports the push status to the backend.
const QString tag = QStringLiteral("[RoomSystem] ");
constexpr std::chrono::seconds pushStatusInterval{5};
}  // namespace

// Reads the room model unchecked, so the caller must have tested it, as updateMergeStreamTask
// does. Without an own camera stream teacherUserId keeps its default.
MergeTaskInput RoomSystem::mergeTaskInput() const {
  MergeTaskInput input;
  input.roomId = _roomModel->roomId;
  input.pushAddress = _roomModel->roomInfo->livePushAddr;
  for (const StreamRef& entry : _cameraStreams.value()) input.cameraStreams.push_back(entry->value());
  input.share = _shareStream.value();
  if (const StreamPtr own = _localCameraStream->value()) input.teacherUserId = own->userId;
  input.shareFillsCanvas = _isEnterFullScreen;
  return input;
}

void RoomSystem::updateMergeStreamTask(bool isLeaving) {
  if (!_roomModel || !_roomModel->roomInfo->living.value() || !_socketSystem) return;
  _socketSystem->sendMergeContext(mergeTaskInput(), isLeaving);
}

void RoomSystem::startLiveVideo() {
  logI(tag, QStringLiteral("startLiveVideo"));
  if (!_roomModel || !_socketSystem) {
    logW(tag, QStringLiteral("startLiveVideo without a room server connection: not started"));
    return;
  }
  // Must come before the merge update, which returns early while the class is not live.
  _roomModel->roomInfo->living.set(true);
  updateMergeStreamTask();
  _socketSystem->updateRoomInfo();
  startPushStatusTimer();
}

void RoomSystem::stopLiveVideo() {
  logI(tag, QStringLiteral("stopLiveVideo"));
  if (!_roomModel) return;
  _roomModel->roomInfo->living.set(false);
  if (_socketSystem) {
    _socketSystem->stopMergeContext();
    _socketSystem->updateRoomInfo();
  }
  cancelPushStatusTimer();
}

void RoomSystem::startPushStatusTimer() {
  // Assigning over the old timer drops it, so a repeated start leaves one timer running.
  _pushStatusTimer = Clock::instance().createTimer();
  _pushStatusTimer->setCallback([this] { upFlowStatus(0); });
  _pushStatusTimer->start(pushStatusInterval);
}

void RoomSystem::cancelPushStatusTimer() {
  // The closing report carries 1 where the timer's reports carry 0, and goes out even if no timer
  // was running.
  upFlowStatus(1);
  _pushStatusTimer.reset();
}

void RoomSystem::upFlowStatus(qint64 endOfStream) {
  const std::optional<UserEdu>& identity = _userInfo ? _userInfo->selectUserEdu : std::nullopt;
  if (!_roomModel || !identity) {
    logW(tag, QStringLiteral("push status not reported: no signed-in teacher identity"));
    return;
  }
  // A continuation that takes the future, so that it sees every failure (a
  // sign-out code among them) and only logs it.
  NetWorkApiManager::upFlowStatus(_roomModel->course.course_id.value_or(QString()), endOfStream,
                                  identity->schoolId.value_or(QString()), identity->userNumber())
      .then(this, [](QFuture<QString> reply) {
        try {
          // The future has already finished here, so this does not block; it rethrows the stored
          // exception, if there is one.
          reply.waitForFinished();
        } catch (const ResponseData& error) {
          logW(tag, QStringLiteral("push status report failed: ") + error.toString());
        } catch (const std::exception& error) {
          logW(tag, QStringLiteral("push status report failed: ") + QString::fromUtf8(error.what()));
        }
      });
}

}  // namespace kelvo::classroom
