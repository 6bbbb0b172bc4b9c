// The test authority signs a loopback server certificate that OpenSSL accepts
// only when the authority is trusted.
#include "kelvo_testing/test_certificates.h"

#include <gtest/gtest.h>

#include "kelvo_testing/background_process.h"
#include "kelvo_testing/ports.h"
#include "kelvo_testing/process.h"
#include "kelvo_testing/temporary_directory.h"

namespace kelvo::testing {
namespace {

// Uses the openssl program as an independent judge of the files that TestCertificates provides.
// The certificates are first examined on disk with verify and x509, then used in a real handshake
// between a background s_server and the s_client command built by client(). These tests take the
// set from shared(); the cache test calls inCache() twice on its own folder instead.
TEST(TestCertificates, ServerCertificateVerifiesAgainstTheAuthority) {
  const TestCertificates& certs = TestCertificates::shared();
  const ProcessResult verify = runProcess({"openssl", "verify", "-CAfile", certs.caCertificate.string(),
                                           "-purpose", "sslserver", certs.serverCertificate.string()});
  ASSERT_TRUE(verify.ok()) << verify.describe() << verify.out;
  EXPECT_NE(verify.out.find(": OK"), std::string::npos) << verify.out;

  const ProcessResult names = runProcess(
      {"openssl", "x509", "-noout", "-ext", "subjectAltName", "-in", certs.serverCertificate.string()});
  ASSERT_TRUE(names.ok()) << names.describe();
  EXPECT_NE(names.out.find("DNS:localhost"), std::string::npos) << names.out;
  EXPECT_NE(names.out.find("IP Address:127.0.0.1"), std::string::npos) << names.out;
}

TEST(TestCertificates, AuthorityIsNotAServerCertificate) {
  const TestCertificates& certs = TestCertificates::shared();
  // A self-signed server certificate would verify against itself.
  const ProcessResult verify = runProcess({"openssl", "verify", "-CAfile", certs.serverCertificate.string(),
                                           certs.serverCertificate.string()});
  // The server certificate was issued by the authority, so with only itself to trust the chain has
  // no root and verification fails.
  EXPECT_FALSE(verify.ok()) << verify.out;
}

// Builds an s_client command whose outcome depends on the trust arguments added at the end. The
// -no-CApath and -no-CAstore options keep the system's own authorities out. With
// -verify_return_error a failed check ends the handshake; by default s_client reports it and
// carries on, so the exit code would say nothing.
std::vector<std::string> client(uint16_t port, const std::vector<std::string>& trust) {
  std::vector<std::string> argv{"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(port),
                                "-verify_return_error", "-verify_hostname", "localhost", "-verify_ip",
                                "127.0.0.1", "-no-CApath", "-no-CAstore", "-brief"};
  argv.insert(argv.end(), trust.begin(), trust.end());
  return argv;
}

TEST(TestCertificates, TlsHandshakeSucceedsOnlyWithTheAuthorityTrusted) {
  const TestCertificates& certs = TestCertificates::shared();
  const uint16_t port = freeLoopbackPort();
  BackgroundProcess server({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                            certs.serverCertificate.string(), "-key", certs.serverKey.string(), "-naccept", "2",
                            "-quiet"});
  // The client must not start before the server listens, or it would fail for lack of a connection
  // and not because of trust.
  ASSERT_TRUE(server.waitForPort(port)) << server.output();

  const ProcessResult trusted = runProcess(client(port, {"-CAfile", certs.caCertificate.string()}));
  EXPECT_TRUE(trusted.ok()) << trusted.describe();
  // With -brief the summary goes to the error stream, so it is looked for there.
  EXPECT_NE(trusted.err.find("Verification: OK"), std::string::npos) << trusted.err;

  const ProcessResult untrusted = runProcess(client(port, {"-no-CAfile"}));
  EXPECT_FALSE(untrusted.ok()) << untrusted.describe();
}

TEST(TestCertificates, CacheKeepsTheFilesOfTheFirstCall) {
  TemporaryDirectory cache("cert-cache");
  const TestCertificates first = TestCertificates::inCache(cache.path());
  const auto written = std::filesystem::last_write_time(first.serverKey);
  const TestCertificates second = TestCertificates::inCache(cache.path());
  EXPECT_EQ(second.caCertificate, first.caCertificate);
  EXPECT_EQ(second.serverCertificate, first.serverCertificate);
  EXPECT_EQ(second.serverKey, first.serverKey);
  // Equal paths would also hold if the files had been written again in place; the unchanged time
  // of the key shows that it was not.
  EXPECT_EQ(std::filesystem::last_write_time(second.serverKey), written);
}

}  // namespace
}  // namespace kelvo::testing
