// The text form of a decoded JSON value as pages and log lines show it:
// {key: value, ...} and [a, b], texts without quotes.
#pragma once

#include "core/models/json_fields.h"

#include <QString>

namespace kelvo {

QString displayText(const Json& value);

}  // namespace kelvo
