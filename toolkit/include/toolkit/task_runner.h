// Hands work to the platform thread, where every channel and texture callback runs.
//
//   registrar->task_runner()->PostTask([weak = weak_from_this(), event] { ... send on the sink ... });
//
// PostTask may be called from any thread; tasks run one at a time on the
// platform thread in the order they were posted, never inside PostTask.
#pragma once

#include <functional>

#include "toolkit/export.h"

namespace toolkit {

class TOOLKIT_EXPORT TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  virtual void PostTask(std::function<void()> task) = 0;
};

}  // namespace toolkit
