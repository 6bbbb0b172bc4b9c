// The settings cache as the room systems read it at the moment they need a value.
#pragma once

#include "core/models/cache_model.h"

namespace kelvo::classroom {

// The loaded settings cache; before it has loaded (start-up not finished, or a
// test), the defaults, with a warning in the log.
CacheModel cachedSettings();

}  // namespace kelvo::classroom
