// The cipher of the stored user records: AES-256 in counter mode over
// PKCS7-padded plaintext, wrapped in Base64.
#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace kelvo {

class UserRecordCipherError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class UserRecordCipher {
public:
  // `key` must be 32 bytes and `iv` 16 bytes.
  UserRecordCipher(QByteArray key, QByteArray iv);

  QByteArray encrypt(const QByteArray& plain) const;
  // Throws UserRecordCipherError on a length that is no whole block or bad padding.
  QByteArray decrypt(const QByteArray& cipher) const;

  QString encryptToBase64(const QString& text) const;
  // Malformed UTF-8 is replaced, never rejected; bad Base64 throws.
  QString decryptFromBase64(const QString& base64) const;

private:
  QByteArray applyKeystream(const QByteArray& input) const;

  QByteArray _key;
  QByteArray _iv;
};

}  // namespace kelvo
