#include "core/net/trusted_authorities.h"

#include "core/log/log.h"
#include "core/services/platform.h"

#include <QFile>

namespace kelvo {

namespace {

const QString tag = QStringLiteral("TrustedAuthorities");

QList<QSslCertificate>& extraAuthorities() {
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

}  // namespace kelvo
