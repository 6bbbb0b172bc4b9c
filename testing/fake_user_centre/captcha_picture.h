// A captcha picture a person can read without any font: the digits drawn as
// seven-segment figures, as PNG bytes.
#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo::testing {

// `digits` holds only the characters 0 to 9.
QByteArray captchaPicture(const QString& digits);

}  // namespace kelvo::testing
