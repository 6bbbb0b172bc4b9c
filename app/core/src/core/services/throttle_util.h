// Lets an action run at most once per 500 ms.
#pragma once

#include "core/services/timer.h"

#include <functional>
#include <memory>

namespace kelvo {

class ThrottleUtil {
public:
  ThrottleUtil();
  std::function<void()> throttle(std::function<void()> action);

private:
  struct Gate {
    bool open = true;
    std::unique_ptr<Timer> reopen;
  };
  std::shared_ptr<Gate> _gate;
};

}  // namespace kelvo
