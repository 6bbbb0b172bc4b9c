// Backend replies, stored records and the settings cache file as any bytes:
// every reader either reads or reports an error, and what it reads writes back.
#include "core/models/cache_model.h"
#include "core/models/course_models.h"
#include "core/models/json_text.h"
#include "core/models/local_model.h"
#include "core/models/user_models.h"
#include "core/net/form_data.h"
#include "core/net/reply_envelope.h"
#include "core/net/response_data.h"
#include "core/user/user_record_cipher.h"

#include <cstddef>
#include <cstdint>

namespace {

// A JsonTypeError is a proper rejection of the input. Any other exception leaves the function and
// ends the fuzz run as a finding.
template<class Model>
void readAndWrite(const kelvo::Json& json) {
  try {
    (void)Model::fromJson(json).toJson().dump();
  } catch (const kelvo::JsonTypeError&) {
  }
}

void readAll(const kelvo::Json& json) {
  using namespace kelvo;
  // Each model has its own try block, so a value that one rejects still reaches the next.
  readAndWrite<ScheduleModel>(json);
  readAndWrite<CourseModel>(json);
  readAndWrite<TCourse>(json);
  readAndWrite<TClassHourData>(json);
  readAndWrite<DevicePlayNewModel>(json);
  readAndWrite<DevicePlayModel>(json);
  readAndWrite<PushInfo>(json);
  readAndWrite<PullInfo>(json);
  readAndWrite<UserEdu>(json);
  readAndWrite<UserTarn>(json);
  // These readers share one try block: a rejection by UserList skips the two after it. CacheModel
  // and displayText stand outside, so they must accept any JSON value without throwing.
  try {
    (void)UserList::fromJson(json);
    (void)userEdusToJson(userEdusFromJson(json)).dump();
    (void)LocalModel::fromJson(json).functionType();
  } catch (const JsonTypeError&) {
  }
  (void)CacheModel::fromJson(json).toJson().dump();
  (void)displayText(json);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  try {
    const kelvo::ReplyEnvelope envelope = kelvo::ReplyEnvelope::parse(bytes);
    readAll(envelope.data);
  } catch (const kelvo::BackendFormatError&) {
  }
  // With exceptions switched off, malformed text gives a discarded value, which is skipped. The
  // whole input is read too, so the models are reached without a valid envelope around them.
  const kelvo::Json whole = kelvo::Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
  if (!whole.is_discarded()) readAll(whole);
  (void)kelvo::FormData::decode(bytes).encode();
  // Built once for all inputs, with a fixed key and vector so that an input gives the same result
  // on every run.
  static const kelvo::UserRecordCipher cipher(QByteArray(32, 'k'), QByteArray(16, 'i'));
  try {
    (void)cipher.decryptFromBase64(QString::fromLatin1(bytes));
  } catch (const kelvo::UserRecordCipherError&) {
  }
  return 0;
}
