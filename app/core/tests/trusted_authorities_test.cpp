// The application's own check of a server's chain against its extra
// authorities, as the web view asks it when the system's authorities refuse.
#include "kelvo_testing/test_certificates.h"
#include "core/net/trusted_authorities.h"
#include "qt_test_env.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::testing;

namespace {

// An unreadable file gives an empty list rather than a failure here, so the size checks in the
// test are what stop a missing certificate.
QList<QSslCertificate> certificatesIn(const std::filesystem::path& file) {
  QFile pem(QString::fromStdString(file.string()));
  return pem.open(QIODevice::ReadOnly) ? QSslCertificate::fromData(pem.readAll()) : QList<QSslCertificate>{};
}

}  // namespace

TEST(TrustedAuthorities, ExtraVerifiesChainsOfItsAuthoritiesForTheirHostsOnly) {
  ensureApp();
  const TestCertificates& shared = TestCertificates::shared();
  QTemporaryDir otherRoot;
  ASSERT_TRUE(otherRoot.isValid());
  // Generated in an empty folder of its own, this set has a different authority from the shared
  // one, though its server certificate is made the same way.
  const TestCertificates other = TestCertificates::inCache(otherRoot.path().toStdString());
  const QList<QSslCertificate> server = certificatesIn(shared.serverCertificate);
  const QList<QSslCertificate> strangerServer = certificatesIn(other.serverCertificate);
  const QList<QSslCertificate> authority = certificatesIn(shared.caCertificate);
  // The sizes must be exact: an empty chain is refused anyway, so a failed read would let the
  // refusal rows pass for the wrong reason, and the long chain below needs a first element.
  ASSERT_EQ(server.size(), 1);
  ASSERT_EQ(strangerServer.size(), 1);
  ASSERT_EQ(authority.size(), 1);

  // Without the authority added, nothing extra is trusted.
  EXPECT_FALSE(TrustedAuthorities::extraVerifies(server, QStringLiteral("localhost")));
  // The authorities are held statically, so the refusal above has to be checked before this call.
  TrustedAuthorities::add(authority);

  // Eleven copies of a certificate that is accepted alone for localhost, so length is what sets
  // this row apart from the first.
  const QList<QSslCertificate> longChain(11, server.first());
  const struct {
    const char* what;
    QList<QSslCertificate> chain;
    const char* host;
    bool trusted;
  } cases[] = {
      {"its server by name", server, "localhost", true},
      {"its server by address", server, "127.0.0.1", true},
      {"with the authority sent along", server + authority, "localhost", true},
      {"for a host the certificate does not name", server, "example.com", false},
      {"for an address the certificate does not name", server, "127.0.0.2", false},
      {"without a host", server, "", false},
      {"of another authority", strangerServer, "localhost", false},
      {"the authority posing as the server", authority, "localhost", false},
      {"an empty chain", {}, "localhost", false},
      {"a chain longer than any server sends", longChain, "localhost", false},
  };
  for (const auto& c : cases) {
    // The row's text is printed on failure, since the loop gives the same source line for each
    // case.
    EXPECT_EQ(TrustedAuthorities::extraVerifies(c.chain, QString::fromLatin1(c.host)), c.trusted) << c.what;
  }
}
