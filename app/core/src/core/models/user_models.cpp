/*
 * Converts the account and its school identities between JSON and structs, and picks identities
 * out of them. Each fromJson passes its input through object() and then reads the fields from what
 * that returns; the toJson methods write the fields back under the same keys. Lists of identities
 * go through userEdusFromJson, which UserList uses for both of its lists. An exception from one
 * identity is not caught here, so a list is read whole or not at all.
 */
#include "core/models/user_models.h"

namespace kelvo {

using namespace json_fields;

// The keys must stay paired with those in toJson: one renamed on a single side no longer reads
// back what was written.
UserTarn UserTarn::fromJson(const Json& json) {
  const Json& o = object(json, "UserTarn");
  UserTarn u;
  u.nid = text(o, "nid");
  u.headPic = text(o, "head_pic");
  u.mobile = text(o, "mobile");
  u.n = text(o, "n");
  u.t = text(o, "t");
  u.loginemailStatus = integer(o, "loginemail_status");
  u.secmobileStatus = integer(o, "secmobile_status");
  u.username = text(o, "username");
  u.headFlag = integer(o, "head_flag");
  u.nickname = text(o, "nickname");
  u.secemailStatus = integer(o, "secemail_status");
  u.rd = text(o, "rd");
  return u;
}

Json UserTarn::toJson() const {
  Json j;
  j["nid"] = write(nid);
  j["head_pic"] = write(headPic);
  j["mobile"] = write(mobile);
  j["n"] = write(n);
  j["t"] = write(t);
  j["loginemail_status"] = write(loginemailStatus);
  j["secmobile_status"] = write(secmobileStatus);
  j["username"] = write(username);
  j["head_flag"] = write(headFlag);
  j["nickname"] = write(nickname);
  j["secemail_status"] = write(secemailStatus);
  j["rd"] = write(rd);
  return j;
}

QString UserEdu::userNumber() const {
  // Tests presence, not content: a student number that is present but empty is returned as it is,
  // and the teacher number is not tried.
  if (studentNumber) return *studentNumber;
  if (teacherNumber) return *teacherNumber;
  return {};
}

UserEdu UserEdu::fromJson(const Json& json) {
  const Json& o = object(json, "UserEdu");
  UserEdu e;
  e.id = text(o, "id");
  e.name = text(o, "name");
  e.userId = integer(o, "user_id");
  e.studentNumber = text(o, "student_number");
  e.teacherNumber = text(o, "teacher_number");
  e.schoolCard = text(o, "school_card");
  e.gradeName = text(o, "grade_name");
  e.isOpen = text(o, "is_open");
  e.onlineIsOpen = text(o, "online_is_open");
  e.classId = text(o, "class_id");
  e.schoolId = text(o, "school_id");
  e.schoolName = text(o, "school_name");
  e.contact = text(o, "contact");
  return e;
}

Json UserEdu::toJson() const {
  Json j;
  j["id"] = write(id);
  j["name"] = write(name);
  j["user_id"] = write(userId);
  j["student_number"] = write(studentNumber);
  j["teacher_number"] = write(teacherNumber);
  j["school_card"] = write(schoolCard);
  j["grade_name"] = write(gradeName);
  j["is_open"] = write(isOpen);
  j["online_is_open"] = write(onlineIsOpen);
  j["class_id"] = write(classId);
  j["school_id"] = write(schoolId);
  j["school_name"] = write(schoolName);
  j["contact"] = write(contact);
  return j;
}

std::vector<UserEdu> UserInfo::teacherList() const {
  std::vector<UserEdu> teachers;
  for (const UserEdu& edu : userEdus) {
    // An identity with both numbers counts as a student, in line with userNumber. Of (S1, none),
    // (none, T7) and (S2, T8), only the second is copied.
    if (!edu.studentNumber && edu.teacherNumber) teachers.push_back(edu);
  }
  return teachers;
}

std::vector<UserEdu> userEdusFromJson(const Json& json) {
  if (!json.is_array()) throw JsonTypeError("identity list: expected a list, got " + typeName(json).toStdString());
  std::vector<UserEdu> edus;
  const size_t length = boundedLength(json, "identity list");
  for (size_t i = 0; i < length; ++i) edus.push_back(UserEdu::fromJson(json[i]));
  return edus;
}

Json userEdusToJson(const std::vector<UserEdu>& edus) {
  // Made an array at once because a default Json is null, and an empty list would then be written
  // as null instead of [].
  Json array = Json::array();
  for (const UserEdu& edu : edus) array.push_back(edu.toJson());
  return array;
}

UserList UserList::fromJson(const Json& json) {
  const Json& o = object(json, "UserList");
  // Both keys must be present even if a list is empty. A null passes this check but is then
  // refused by userEdusFromJson, which takes arrays only.
  if (!o.contains("student_list") || !o.contains("teacher_list")) {
    throw JsonTypeError("UserList: \"student_list\" and \"teacher_list\" are required");
  }
  return {userEdusFromJson(o.at("student_list")), userEdusFromJson(o.at("teacher_list"))};
}

}  // namespace kelvo
