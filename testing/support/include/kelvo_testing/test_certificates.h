// A test certificate authority and a server certificate signed by it, made
// with the `openssl` command once per build tree and cached (ctest -j safe).
//
//   const TestCertificates& certs = TestCertificates::shared();
//   server.useCertificate(certs.serverCertificate, certs.serverKey);
//   client.trustOnly(certs.caCertificate);     // verification stays on
//
// The server certificate names "localhost" and 127.0.0.1 (subjectAltName), is
// valid for ten years and is meant for servers on the loopback interface only.
// All files are PEM. Clients trust the CA certificate explicitly; nothing ever
// switches verification off.
#pragma once

#include <filesystem>

namespace kelvo::testing {

struct TestCertificates {
  std::filesystem::path caCertificate;
  std::filesystem::path serverCertificate;
  std::filesystem::path serverKey;

  // The certificates of this build's cache; made on first use.
  static const TestCertificates& shared();
  // The certificates in another cache root (tests of the cache itself).
  static TestCertificates inCache(const std::filesystem::path& cacheRoot);
};

}  // namespace kelvo::testing
