// The certificate authorities every TLS connection of the application trusts:
// the system's, plus a local demo's authority in builds that are not product
// builds, plus any that tests add. Verification itself is never switched off.
#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace kelvo {

class TrustedAuthorities {
public:
  // The system's authorities with the extra ones added; use it for every
  // request and socket that leaves the process.
  static QSslConfiguration sslConfiguration();
  // Authorities trusted besides the system's, in the order they were added.
  static QList<QSslCertificate> extra();
  // Trusts `certificates` in addition (test and local authorities).
  static void add(const QList<QSslCertificate>& certificates);
  // Whether `chain` (the server's certificate first) leads to one of the extra
  // authorities and names `host`: for a peer that checks against the system's
  // authorities only and asks about the rest (the web view).
  static bool extraVerifies(const QList<QSslCertificate>& chain, const QString& host);
};

}  // namespace kelvo
