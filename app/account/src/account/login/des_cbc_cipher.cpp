/*
 * Runs DES-CBC in both directions through one shared routine that differs only in a direction
 * flag. The first use builds a private OpenSSL context and fetches the cipher from it, and later
 * calls reuse the result. Setup problems are logged once and leave the cipher null, which
 * available() reports as false and the cipher calls turn into a DesCbcError.
 */
#include "account/login/des_cbc_cipher.h"

#include "core/log/log.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>

namespace kelvo::account {

namespace {

const QString tag = QStringLiteral("UserCentre");

QString openSslError() {
  const unsigned long code = ERR_get_error();
  if (code == 0) return QStringLiteral("no detail from OpenSSL");
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  // ERR_get_error takes just the oldest entry; the rest are dropped so they cannot show up in a
  // later message.
  ERR_clear_error();
  return QString::fromLatin1(text);
}

// A library context of our own with the legacy and default providers, so that
// loading the legacy provider changes nothing for the rest of the process.
// Made once, kept for the life of the process.
struct DesContext {
  OSSL_LIB_CTX* context = nullptr;
  // Stays null when any step of the constructor fails, and desCbc() passes that on as unavailable.
  EVP_CIPHER* cipher = nullptr;

  DesContext() {
    context = OSSL_LIB_CTX_new();
    if (!context) {
      logE(tag, QStringLiteral("DES-CBC unavailable: cannot make an OpenSSL library context: ") + openSslError());
      return;
    }
    if (!OSSL_PROVIDER_load(context, "legacy")) {
      logE(tag, QStringLiteral("DES-CBC unavailable: OpenSSL's legacy provider (ossl-modules/legacy.so of libssl3) "
                               "cannot be loaded: ") + openSslError());
      return;
    }
    // Loading one provider explicitly stops OpenSSL from loading the default one by itself, so it
    // has to be named as well.
    if (!OSSL_PROVIDER_load(context, "default")) {
      logE(tag, QStringLiteral("DES-CBC unavailable: OpenSSL's default provider cannot be loaded: ") + openSslError());
      return;
    }
    cipher = EVP_CIPHER_fetch(context, "DES-CBC", nullptr);
    if (!cipher) logE(tag, QStringLiteral("DES-CBC unavailable in OpenSSL's legacy provider: ") + openSslError());
  }
};

const EVP_CIPHER* desCbc() {
  // Initialised once, even with several threads calling. A failed setup is kept too, so there is
  // no second try within the process.
  static const DesContext des;
  return des.cipher;
}

QByteArray run(const QByteArray& input, const QByteArray& key, const QByteArray& iv, bool encrypting) {
  // OpenSSL gets bare pointers without lengths, so a shorter key or IV would make it read past the
  // end.
  if (key.size() != 8 || iv.size() != 8) throw DesCbcError("DES-CBC needs an 8-byte key and an 8-byte IV");
  const EVP_CIPHER* cipher = desCbc();
  if (!cipher) throw DesCbcError("DES-CBC is unavailable: OpenSSL's legacy provider is not loaded");
  // Frees the cipher context on the throwing path as well.
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // Padding adds 1 to 8 bytes, so 8 spare bytes are enough. For 10 bytes of input, 18 are
  // reserved, the update writes 8, the final step writes 8 more, and the result is cut to 16.
  QByteArray output(input.size() + 8, Qt::Uninitialized);
  int written = 0;
  int tail = 0;
  const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
  const auto* v = reinterpret_cast<const unsigned char*>(iv.constData());
  auto* out = reinterpret_cast<unsigned char*>(output.data());
  const auto* in = reinterpret_cast<const unsigned char*>(input.constData());
  // OpenSSL's own padding is PKCS#7 (a whole block of 8s for whole blocks).
  if (!ctx || EVP_CipherInit_ex2(ctx.get(), cipher, k, v, encrypting ? 1 : 0, nullptr) != 1 ||
      EVP_CipherUpdate(ctx.get(), out, &written, in, int(input.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), out + written, &tail) != 1) {
    throw DesCbcError("DES-CBC failed: " + openSslError().toStdString());
  }
  output.resize(written + tail);
  return output;
}

}  // namespace

QByteArray DesCbcCipher::encrypt(const QByteArray& plain, const QByteArray& key, const QByteArray& iv) {
  return run(plain, key, iv, true);
}

// Input that is empty or not a whole number of 8-byte blocks, or whose padding does not check out,
// fails in the final step and throws.
QByteArray DesCbcCipher::decrypt(const QByteArray& cipher, const QByteArray& key, const QByteArray& iv) {
  return run(cipher, key, iv, false);
}

bool DesCbcCipher::available() { return desCbc() != nullptr; }

}  // namespace kelvo::account
