/*
 * Builds the room to open, with new shared room information that later copies of the model point
 * to.
 */
#include "classroom/models/room_model.h"

namespace kelvo::classroom {

RoomModel::RoomModel(TCourse roomCourse, QString teacherNickname, QString id, QString teacherUserId)
    : roomId(std::move(id)),
      nickname(std::move(teacherNickname)),
      userId(std::move(teacherUserId)),
      roomInfo(std::make_shared<RoomInfoModel>()),
      course(std::move(roomCourse)) {}

}  // namespace kelvo::classroom
