// DES in CBC mode with PKCS#7 padding, through OpenSSL's legacy provider,
// which OpenSSL 3 does not load by itself.
#pragma once

#include <QByteArray>
#include <stdexcept>

namespace kelvo::account {

class DesCbcError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class DesCbcCipher {
public:
  // `key` and `iv` are 8 bytes each. Throws DesCbcError when DES is not
  // available (the legacy provider is missing) or the cipher fails.
  static QByteArray encrypt(const QByteArray& plain, const QByteArray& key, const QByteArray& iv);
  static QByteArray decrypt(const QByteArray& cipher, const QByteArray& key, const QByteArray& iv);
  // True when OpenSSL's legacy provider could be loaded.
  static bool available();
};

}  // namespace kelvo::account
