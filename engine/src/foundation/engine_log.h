// The engine's log sink: every component writes through engineLog with its bracketed tag.
#pragma once

#include <cstdint>

namespace vel {

using LogCallback = void (*)(int32_t level, const char* text, int64_t length);

// Levels: 0 per-frame traces ... 2 ordinary progress, 3 warnings, 4 errors.
void engineLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

void setLogEnabled(bool enabled, int minimumLevel);
void setLogCallback(LogCallback callback);

}  // namespace vel
