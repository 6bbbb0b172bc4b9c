// The signed-in account, its school identities and the identity chosen.
#pragma once

#include "core/models/json_fields.h"

#include <QMetaType>
#include <optional>
#include <vector>

namespace kelvo {

enum class UserRole { student, teacher };

struct UserTarn {
  std::optional<QString> nid, headPic, mobile, n, t;
  std::optional<qint64> loginemailStatus, secmobileStatus;
  std::optional<QString> username;
  std::optional<qint64> headFlag;
  std::optional<QString> nickname;
  std::optional<qint64> secemailStatus;
  std::optional<QString> rd;

  static UserTarn fromJson(const Json& json);
  Json toJson() const;
};

struct UserEdu {
  std::optional<QString> id, name;
  std::optional<qint64> userId;
  std::optional<QString> studentNumber, teacherNumber, schoolCard, gradeName, isOpen, onlineIsOpen, classId,
      schoolId, schoolName, contact;

  // The student number, else the teacher number, else empty.
  QString userNumber() const;
  static UserEdu fromJson(const Json& json);
  Json toJson() const;
};

struct UserInfo {
  UserTarn userTarn;
  std::vector<UserEdu> userEdus;
  std::optional<UserEdu> selectUserEdu;

  // Identities with a teacher number and no student number, in list order.
  std::vector<UserEdu> teacherList() const;
};

struct UserList {
  std::vector<UserEdu> studentList;
  std::vector<UserEdu> teacherList;
  static UserList fromJson(const Json& json);
};

std::vector<UserEdu> userEdusFromJson(const Json& json);
Json userEdusToJson(const std::vector<UserEdu>& edus);

}  // namespace kelvo

Q_DECLARE_METATYPE(kelvo::UserInfo)
