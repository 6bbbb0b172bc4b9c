// The text form of a decoded JSON value as pages and log lines show it:
// {key: value, ...} and [a, b], texts without quotes.
#pragma once

#include "json_fields.h"

#include <QString>

namespace kelvo {

QString dartText(const Json& value);
// The text of an envelope field: a string as it is, null or absent as "null",
// anything else as its text form.
QString fieldText(const Json& value);

}  // namespace kelvo
