// Percent-encoding of a text as a full URI: what a full URI may hold
// (reserved characters included) stays as it is; decoding undoes every escape.
#pragma once

#include <QString>

namespace kelvo::account {

QString encodeFullUri(const QString& text);
QString decodeFullUri(const QString& text);

}  // namespace kelvo::account
