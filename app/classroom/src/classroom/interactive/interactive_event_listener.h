// A receiver of the events that the interactive plug-in reports.
#pragma once

#include "classroom/interactive/interactive_enums.h"
#include "toolkit/encodable_value.h"

namespace kelvo::classroom {

class InteractiveEventListener {
public:
  virtual ~InteractiveEventListener() = default;
  // `params` is the event's map or list, null for an event without parameters.
  virtual void onInteractiveEvent(ListenerTypeEnum type, const toolkit::EncodableValue& params) = 0;
};

}  // namespace kelvo::classroom
