// Levels of the application's logger, in order of increasing detail.
#pragma once

#include <QString>

namespace kelvo {

enum class LogLevel { none = 0, error = 1, warn = 2, info = 3, debug = 4 };

QString toString(LogLevel level);

}  // namespace kelvo
