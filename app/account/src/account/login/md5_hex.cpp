/*
 * Hashes the bytes in one OpenSSL call and throws if OpenSSL reports a failure, for instance where
 * MD5 is disabled.
 */
#include "account/login/md5_hex.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace kelvo::account {

QString md5Hex(const QByteArray& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_md5(), nullptr) != 1) {
    throw std::runtime_error("MD5 failed");
  }
  // Only the written bytes count: MD5 fills 16, giving 32 digits.
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

}  // namespace kelvo::account
