// The container-convert object: one remux through the engine, reported back.
#include "zevo_container_convert_impl.h"

#include <new>

#include "sdk_log.h"
#include "zevo_player/url_for_log.h"
#include "zevo_player/zevo_player_common.h"

namespace ZEVO::CONTAINER {

namespace {

// Runs one engine remux at a time behind the public convert interface and passes its reports to
// the caller's listener. create obtains the job, and startRemux hands the engine this object's
// address, which comes back with each report to OnEngineReport. The listener, its user value and
// the job are atomics because reports read them on the engine's thread, while running_ refuses a
// second start.
long long AsLong(int64_t value) { return static_cast<long long>(value); }

bool IsEmpty(const char* text) { return text == nullptr || *text == '\0'; }

}  // namespace

void ZEVOContainerConvertImpl::setMsgCallback(ZEVOContainerConvertMsgCallback* callback, int64_t user) {
  ZEVO_SDK_LOG("ZEVO::CONTAINER::ZEVOContainerConvertImpl::setMsgCallback", "set convert msg cb:%p,%lld",
               static_cast<void*>(callback), AsLong(user));
  // user_ goes first because OnEngineReport loads callback_ first: a report that sees the new
  // listener also sees its user value.
  user_.store(user);
  callback_.store(callback);
}

int32_t ZEVOContainerConvertImpl::create() {
  ZEVO::PLAYER::ZEVOPlayerCommon::SetLogLevel();
  running_ = false;
  Transcode* job = ZU_ROVAR_Transcode_create();
  job_.store(job);
  ZEVO_SDK_LOG("ZEVO::CONTAINER::ZEVOContainerConvertImpl::create", "create convert handle:%lld",
               AsLong(reinterpret_cast<int64_t>(job)));
  return job != nullptr ? 0 : -1;
}

int32_t ZEVOContainerConvertImpl::startRemux(const char* url, int64_t start, int64_t end, const char* key,
                                             int32_t keyType, const char* path) {
  constexpr const char* kFunction = "ZEVO::CONTAINER::ZEVOContainerConvertImpl::startRemux";
  // data() can feed %s here because SecretForLog returns one of two literals, both
  // zero-terminated.
  ZEVO_SDK_LOG(kFunction, "start remux:%s,%lld,%lld,%s,%d,%s", ZEVO::PLAYER::UrlForLog(url ? url : "").c_str(),
               AsLong(start), AsLong(end), ZEVO::PLAYER::SecretForLog(key ? key : "").data(), keyType,
               path ? path : "");
  Transcode* job = job_.load();
  // Zero is accepted for both times. A completion report does not clear running_, so even a
  // finished remux has to be stopped before the next start.
  if (job == nullptr || IsEmpty(url) || IsEmpty(path) || start < 0 || end < 0 || running_) return -1;
  running_ = true;
  const int32_t result = ZU_ROVAR_Trancode_startRemux(job, url, start, end, key, keyType, path, OnEngineReport,
                                                      reinterpret_cast<int64_t>(this));
  ZEVO_SDK_LOG(kFunction, "start remux ret:%d", result);
  // A refused start never reports back: the caller must not wait for it.
  if (result != 0) {
    running_ = false;
    return -1;
  }
  return 0;
}

int32_t ZEVOContainerConvertImpl::stopRemux() {
  constexpr const char* kFunction = "ZEVO::CONTAINER::ZEVOContainerConvertImpl::stopRemux";
  ZEVO_SDK_LOG(kFunction, "stop remux ret");
  running_ = false;
  Transcode* job = job_.load();
  if (job == nullptr) return 0;
  // Joins the remux thread: no report runs after this.
  const int32_t result = ZU_ROVAR_Transcode_stopRemux(job);
  ZEVO_SDK_LOG(kFunction, "stop remux ret:%d", result);
  return result;
}

int32_t ZEVOContainerConvertImpl::close() {
  constexpr const char* kFunction = "ZEVO::CONTAINER::ZEVOContainerConvertImpl::close";
  ZEVO_SDK_LOG(kFunction, "close convert");
  Transcode* job = job_.load();
  if (job == nullptr) return 0;
  const int32_t result = ZU_ROVAR_Transcode_close(job);
  ZEVO_SDK_LOG(kFunction, "close convert ret:%d", result);
  // The job is forgotten whatever the engine returned: a second close gives 0, startRemux refuses,
  // and later reports are dropped.
  job_.store(nullptr);
  return result;
}

// Neither stops nor closes the job, so stopRemux and close belong before it: a running remux still
// holds this address as its user value.
void ZEVOContainerConvertImpl::releaseContainer() {
  constexpr const char* kFunction = "ZEVO::CONTAINER::ZEVOContainerConvertImpl::releaseContainer";
  ZEVO_SDK_LOG(kFunction, "release container");
  callback_.store(nullptr);
  ZEVO_SDK_LOG(kFunction, "dealloc convert ok");
  delete this;
}

void ZEVOContainerConvertImpl::OnEngineReport(int64_t kind, int64_t value, int64_t user) {
  if (user <= 0) return;
  auto* self = reinterpret_cast<ZEVOContainerConvertImpl*>(user);
  ZEVOContainerConvertMsgCallback* callback = self->callback_.load();
  if (self->job_.load() == nullptr || callback == nullptr) return;
  const int64_t callback_user = self->user_.load();
  // Kind 1 with value 40 becomes onRemuxProgress(40, ...). For kinds 0 and -1 the value is
  // ignored, and other kinds are dropped.
  if (kind == 1) {
    callback->onRemuxProgress(static_cast<int32_t>(value), callback_user);
  } else if (kind == 0) {
    callback->onRemuxComplete(0, callback_user);
  } else if (kind == -1) {
    callback->onRemuxComplete(-1, callback_user);
  }
}

}  // namespace ZEVO::CONTAINER

ZEVO::CONTAINER::ZEVOContainerConvert* CreateContainerObj() {
  // A failed allocation becomes null instead of an exception leaving a C-linkage function.
  return new (std::nothrow) ZEVO::CONTAINER::ZEVOContainerConvertImpl();
}
