// The room to open: built by the course selection and handed to the room system.
#pragma once

#include "classroom/models/room_enums.h"
#include "classroom/models/room_info_model.h"
#include "core/models/teacher_course_models.h"

#include <QString>
#include <memory>
#include <optional>

namespace kelvo::classroom {

struct RoomModel {
  // The teacher as compere, with an empty room information.
  RoomModel(TCourse course, QString nickname, QString roomId, QString userId);

  QString roomId;
  QString nickname;
  // Decimal digits.
  QString userId;
  // Made once per room by the room system, so that a rejoin publishes under the same names.
  std::optional<QString> cameraStreamName;
  std::optional<QString> shareStreamName;
  // Shared by every copy of the room model.
  std::shared_ptr<RoomInfoModel> roomInfo;
  ClientRole clientRole = ClientRole::compere;
  TCourse course;
};

}  // namespace kelvo::classroom
