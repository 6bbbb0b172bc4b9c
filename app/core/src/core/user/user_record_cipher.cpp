/*
 * Enciphers and deciphers the stored user records. Text becomes UTF-8, is padded to whole blocks,
 * run through the AES keystream and written as Base64; reading takes the same steps backwards. Key
 * and IV are fixed at construction, so equal input gives equal output.
 */
#include "core/user/user_record_cipher.h"

#include <openssl/evp.h>
#include <memory>

namespace kelvo {

namespace {
constexpr int blockSize = 16;
}

UserRecordCipher::UserRecordCipher(QByteArray key, QByteArray iv) : _key(std::move(key)), _iv(std::move(iv)) {
  // OpenSSL reads both through bare pointers without a length, so a shorter array would be read
  // past its end.
  if (_key.size() != 32 || _iv.size() != blockSize) throw UserRecordCipherError("AES-256-CTR needs a 32-byte key and a 16-byte IV");
}

// Counter mode XORs the data with a keystream, so this one function both enciphers and deciphers.
QByteArray UserRecordCipher::applyKeystream(const QByteArray& input) const {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  QByteArray output(input.size() + blockSize, Qt::Uninitialized);
  int written = 0;
  int tail = 0;
  const auto* key = reinterpret_cast<const unsigned char*>(_key.constData());
  const auto* iv = reinterpret_cast<const unsigned char*>(_iv.constData());
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, key, iv) != 1 ||
      EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(output.data()), &written,
                        reinterpret_cast<const unsigned char*>(input.constData()), int(input.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(output.data()) + written, &tail) != 1) {
    throw UserRecordCipherError("AES-256-CTR failed");
  }
  output.resize(written + tail);
  return output;
}

QByteArray UserRecordCipher::encrypt(const QByteArray& plain) const {
  // Between 1 and 16 bytes are added: 20 bytes get 12 more, while 16 bytes get a whole extra
  // block, so the last byte always tells the padding length.
  const int padding = blockSize - int(plain.size() % blockSize);
  return applyKeystream(plain + QByteArray(padding, char(padding)));
}

QByteArray UserRecordCipher::decrypt(const QByteArray& cipher) const {
  if (cipher.isEmpty() || cipher.size() % blockSize != 0) throw UserRecordCipherError("ciphertext is not whole blocks");
  QByteArray plain = applyKeystream(cipher);
  // Read as unsigned, since a plain char may be negative. The length check above guarantees that a
  // last byte exists.
  const int padding = static_cast<unsigned char>(plain.back());
  if (padding < 1 || padding > blockSize) throw UserRecordCipherError("bad padding");
  // At least 16 bytes are present and padding is at most 16, so the index never starts below zero.
  for (int i = int(plain.size()) - padding; i < plain.size(); ++i) {
    if (static_cast<unsigned char>(plain.at(i)) != padding) throw UserRecordCipherError("bad padding");
  }
  plain.chop(padding);
  return plain;
}

QString UserRecordCipher::encryptToBase64(const QString& text) const {
  return QString::fromLatin1(encrypt(text.toUtf8()).toBase64());
}

QString UserRecordCipher::decryptFromBase64(const QString& base64) const {
  const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) throw UserRecordCipherError("bad Base64");
  return QString::fromUtf8(decrypt(*decoded));
}

}  // namespace kelvo
