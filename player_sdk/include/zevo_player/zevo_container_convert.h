// The container-convert object: one remux of a recorded stream into a file.
//
//   ZEVO::CONTAINER::ZEVOContainerConvert* convert = CreateContainerObj();
//   if (convert->create() == 0) {
//     convert->setMsgCallback(&listener, user);
//     convert->startRemux(url, 0, 0, "", 2, "/tmp/lesson.mp4");   // progress and completion follow
//   }
//   convert->stopRemux();          // joins the remux thread: no callback after it returns
//   convert->close();
//   convert->releaseContainer();   // `convert` is gone
//
// Callbacks run on the engine's remux thread. The order of the virtual
// operations is part of the binary interface.
#pragma once

#include <cstdint>

#include "zevo_player/export.h"

namespace ZEVO::CONTAINER {

class ZEVOContainerConvertMsgCallback {
 public:
  virtual void onRemuxProgress(int32_t progress, int64_t user) = 0;
  // 0 finished, -1 failed; a stopped remux reports nothing.
  virtual void onRemuxComplete(int32_t code, int64_t user) = 0;

 protected:
  ~ZEVOContainerConvertMsgCallback() = default;
};

class ZEVOContainerConvert {
 public:
  virtual void setMsgCallback(ZEVOContainerConvertMsgCallback* callback, int64_t user) = 0;
  // 0 when the engine's remux job exists, else -1.
  virtual int32_t create() = 0;
  // 0 started; -1 refused (no job, empty url or path, negative times, a remux
  // already started and not stopped, or the engine refused it).
  virtual int32_t startRemux(const char* url, int64_t start, int64_t end, const char* key, int32_t keyType,
                             const char* path) = 0;
  virtual int32_t stopRemux() = 0;
  virtual int32_t close() = 0;
  virtual void releaseContainer() = 0;

 protected:
  ~ZEVOContainerConvert() = default;
};

}  // namespace ZEVO::CONTAINER

// Null only when memory runs out; the caller owns the object until releaseContainer.
extern "C" ZEVO_PLAYER_EXPORT ZEVO::CONTAINER::ZEVOContainerConvert* CreateContainerObj();
