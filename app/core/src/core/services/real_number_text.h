// Real numbers as the backend has always been sent them: the shortest text
// that reads back as the same double, in plain digits, with ".0" kept on a
// whole number ("1683129600.0", "1683129600.123", "1782000000.0").
#pragma once

#include <QString>
#include <QtGlobal>

namespace kelvo {

// Plain digits from 1e-6 up to 1e21, exponents outside that range.
QString realNumberText(double value);
// Milliseconds since the epoch as seconds in that form: the backend's date_time.
QString epochSecondsText(qint64 msSinceEpoch);

}  // namespace kelvo
