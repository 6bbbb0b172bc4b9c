/*
 * Keeps one process-wide list of extra certificate authorities and applies it in two ways. Qt
 * connections get a configuration in which the list is added to the default authorities. For a
 * peer that does its own checking, a chain is verified with OpenSSL against the extra authorities
 * alone, including the host name and the server purpose. Authorities must be added before a
 * configuration is requested, since one handed out earlier does not gain them.
 */
#include "core/net/trusted_authorities.h"

#include "core/log/log.h"
#include "core/services/platform.h"

#include <QFile>
#include <QHostAddress>
#include <memory>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace kelvo {

namespace {

const QString tag = QStringLiteral("TrustedAuthorities");

QList<QSslCertificate>& extraAuthorities() {
  // The initialiser runs once, on first use, so a later change of the environment variable has no
  // effect. Callers get a reference, which lets add() extend this same list.
  static QList<QSslCertificate> authorities = [] {
    QList<QSslCertificate> loaded;
    // A local demo's authority, for builds that are not product builds.
    const QString file = qEnvironmentVariable("KELVO_EXTRA_CA_FILE");
    if (Platform::isProductEnv() || file.isEmpty()) return loaded;
    QFile pem(file);
    if (!pem.open(QIODevice::ReadOnly)) {
      logW(tag, QStringLiteral("KELVO_EXTRA_CA_FILE cannot be read: ") + file);
      return loaded;
    }
    loaded = QSslCertificate::fromData(pem.readAll());
    if (loaded.isEmpty()) logW(tag, QStringLiteral("KELVO_EXTRA_CA_FILE holds no certificate: ") + file);
    return loaded;
  }();
  return authorities;
}

// Longer chains than any real server sends are refused unread.
constexpr int maxChainLength = 10;

using X509Owner = std::unique_ptr<X509, decltype(&X509_free)>;

X509Owner toX509(const QSslCertificate& certificate) {
  const QByteArray der = certificate.toDer();
  // d2i_X509 moves the pointer it is given, so it gets a local one. It returns null for bytes it
  // cannot decode, which is why callers test the owner.
  const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
  return {d2i_X509(nullptr, &bytes, long(der.size())), &X509_free};
}

}  // namespace

QSslConfiguration TrustedAuthorities::sslConfiguration() {
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  if (!extraAuthorities().isEmpty()) ssl.addCaCertificates(extraAuthorities());
  return ssl;
}

QList<QSslCertificate> TrustedAuthorities::extra() { return extraAuthorities(); }

void TrustedAuthorities::add(const QList<QSslCertificate>& certificates) {
  for (const QSslCertificate& certificate : certificates) {
    if (!extraAuthorities().contains(certificate)) extraAuthorities().append(certificate);
  }
}

bool TrustedAuthorities::extraVerifies(const QList<QSslCertificate>& chain, const QString& host) {
  // The limit counts the server's own certificate: a chain of 10 is examined, one of 11 is refused
  // before anything is decoded.
  if (chain.isEmpty() || chain.size() > maxChainLength || host.isEmpty() || extraAuthorities().isEmpty()) return false;
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), &X509_STORE_free);
  // The deleter frees the certificates along with the stack, so the stack owns whatever is pushed
  // onto it.
  std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> intermediates(
      sk_X509_new_null(), [](STACK_OF(X509)* stack) { sk_X509_pop_free(stack, X509_free); });
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(), &X509_STORE_CTX_free);
  X509Owner leaf = toX509(chain.first());
  if (!store || !intermediates || !context || !leaf) return false;
  for (const QSslCertificate& authority : extraAuthorities()) {
    X509Owner root = toX509(authority);
    // The store takes its own reference, so `root` may be freed at the end of each round.
    if (!root || X509_STORE_add_cert(store.get(), root.get()) != 1) return false;
  }
  for (qsizetype i = 1; i < chain.size(); ++i) {
    X509Owner intermediate = toX509(chain.at(i));
    if (!intermediate || sk_X509_push(intermediates.get(), intermediate.get()) == 0) return false;
    // Ownership passes to the stack only after a successful push. Releasing earlier would leak on
    // failure, and not releasing would free the certificate twice.
    intermediate.release();
  }
  if (X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), intermediates.get()) != 1) return false;
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
  X509_VERIFY_PARAM_set_depth(param, maxChainLength);
  X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
  const QByteArray name = host.toUtf8();
  // A host that parses as an IP address is matched against the certificate's address entries, any
  // other as a DNS name. Without a name set, a valid chain for some other host would pass, so a
  // failure here gives false.
  const bool named = QHostAddress(host).isNull()
                         ? X509_VERIFY_PARAM_set1_host(param, name.constData(), size_t(name.size())) == 1
                         : X509_VERIFY_PARAM_set1_ip_asc(param, name.constData()) == 1;
  // X509_verify_cert can also return a negative value on error, so only exactly 1 counts as
  // verified.
  return named && X509_verify_cert(context.get()) == 1;
}

}  // namespace kelvo
