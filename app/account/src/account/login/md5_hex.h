// The MD5 digest as 32 lower-case hexadecimal digits, through OpenSSL.
#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo::account {

QString md5Hex(const QByteArray& bytes);

}  // namespace kelvo::account
