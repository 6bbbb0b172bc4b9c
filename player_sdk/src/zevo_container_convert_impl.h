// The container-convert object over one engine remux job.
#pragma once

#include <atomic>
#include <cstdint>

#include "velplayer_api.h"
#include "zevo_player/zevo_container_convert.h"

namespace ZEVO::CONTAINER {

// Keeps the listener, the engine job and the started flag for one remux at a time. Operations come
// from the caller while reports arrive on the engine's remux thread, so what both sides touch is
// atomic and the started flag stays with the caller.
class ZEVOContainerConvertImpl final : public ZEVOContainerConvert {
 public:
  ZEVOContainerConvertImpl() = default;
  ZEVOContainerConvertImpl(const ZEVOContainerConvertImpl&) = delete;
  ZEVOContainerConvertImpl& operator=(const ZEVOContainerConvertImpl&) = delete;

  void setMsgCallback(ZEVOContainerConvertMsgCallback* callback, int64_t user) override;
  int32_t create() override;
  int32_t startRemux(const char* url, int64_t start, int64_t end, const char* key, int32_t keyType,
                     const char* path) override;
  int32_t stopRemux() override;
  int32_t close() override;
  void releaseContainer() override;

 private:
  // Only releaseContainer ends the object.
  ~ZEVOContainerConvertImpl() = default;

  // Static because the engine calls back through a plain function pointer; user carries the
  // object's address.
  static void OnEngineReport(int64_t kind, int64_t value, int64_t user);

  std::atomic<ZEVOContainerConvertMsgCallback*> callback_{nullptr};
  std::atomic<int64_t> user_{0};
  std::atomic<Transcode*> job_{nullptr};
  // Written on the caller's thread only.
  bool running_ = false;
};

}  // namespace ZEVO::CONTAINER
