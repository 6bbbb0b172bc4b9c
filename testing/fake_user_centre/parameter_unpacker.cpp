/*
 * Turns packed request parameters back into readable pairs and checks that they were signed with
 * the expected salt. unpackParameters decodes and deciphers the text, then splits it into pairs;
 * signatureMatches rebuilds the signed text from those pairs and compares digests. A failure at
 * any stage of unpacking gives nullopt, with no partial result.
 */
#include "parameter_unpacker.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <QCryptographicHash>
#include <QStringList>
#include <memory>

namespace kelvo::testing {

namespace {

// The legacy provider in a library context of the fake's own; made once.
const EVP_CIPHER* desCbc() {
  // A failed load is remembered too: the null stays for the whole process, and every later
  // decipher returns nullopt.
  static EVP_CIPHER* cipher = [] () -> EVP_CIPHER* {
    OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
    if (!context || !OSSL_PROVIDER_load(context, "legacy") || !OSSL_PROVIDER_load(context, "default")) {
      qCritical("fake user centre: OpenSSL's legacy provider cannot be loaded; DES is unavailable");
      return nullptr;
    }
    return EVP_CIPHER_fetch(context, "DES-CBC", nullptr);
  }();
  return cipher;
}

std::optional<QByteArray> decipher(const QByteArray& cipherText, const QByteArray& key) {
  const EVP_CIPHER* cipher = desCbc();
  // OpenSSL takes the key and IV as bare pointers and reads 8 bytes from each, so the length must
  // be checked here.
  if (!cipher || key.size() != 8 || cipherText.isEmpty() || cipherText.size() % 8 != 0) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  QByteArray plain(cipherText.size() + 8, Qt::Uninitialized);
  int written = 0;
  int tail = 0;
  const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
  if (!ctx || EVP_DecryptInit_ex2(ctx.get(), cipher, k, k, nullptr) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &written,
                        reinterpret_cast<const unsigned char*>(cipherText.constData()), int(cipherText.size())) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + written, &tail) != 1) {
    return std::nullopt;
  }
  // Drops the padding: an 11-byte text arrives as 16 bytes, of which the update writes 8 and the
  // final step 3.
  plain.resize(written + tail);
  return plain;
}

}  // namespace

std::optional<QString> UnpackedParameters::value(const QString& key) const {
  for (const auto& [name, value] : pairs) {
    if (name == key) return value;
  }
  return std::nullopt;
}

std::optional<UnpackedParameters> unpackParameters(const QString& parad, const QByteArray& desKey) {
  const auto decoded = QByteArray::fromBase64Encoding(parad.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  const std::optional<QByteArray> plain = decipher(*decoded, desKey);
  if (!plain) return std::nullopt;
  UnpackedParameters parameters;
  parameters.text = QString::fromLatin1(*plain);
  for (const QString& piece : parameters.text.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
    const qsizetype equals = piece.indexOf(QLatin1Char('='));
    // Refuses a piece without "=" or with an empty name; "a=" passes, and "a=b=c" gives the value
    // "b=c".
    if (equals <= 0) return std::nullopt;
    parameters.pairs.append({piece.left(equals), piece.mid(equals + 1)});
  }
  return parameters;
}

bool signatureMatches(const UnpackedParameters& parameters, const QString& salt) {
  const std::optional<QString> sig = parameters.value(QStringLiteral("sig"));
  if (!sig) return false;
  QStringList texts;
  for (const auto& [key, value] : parameters.pairs) {
    if (key == QLatin1String("sig") || value.isEmpty()) continue;
    // Decoding waits until after the split, so an encoded "&" or "=" stays inside its value.
    texts << key + QLatin1Char('=') + QString::fromUtf8(QByteArray::fromPercentEncoding(value.toUtf8()));
  }
  // Whole texts are sorted, not keys: "a1=x" comes before "a=x" because "1" precedes "=".
  texts.sort(Qt::CaseSensitive);
  const QByteArray expected =
      QCryptographicHash::hash((texts.join(QString()) + salt).toUtf8(), QCryptographicHash::Md5).toHex();
  // toHex gives lowercase digits, so an uppercase signature does not match.
  return *sig == QString::fromLatin1(expected);
}

}  // namespace kelvo::testing
