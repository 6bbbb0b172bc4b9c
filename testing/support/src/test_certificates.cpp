// The test certificate authority and the loopback server certificate.
#include "kelvo_testing/test_certificates.h"

#include <random>
#include <stdexcept>

#include "kelvo_testing/cached_directory.h"
#include "kelvo_testing/files.h"
#include "kelvo_testing/process.h"

namespace kelvo::testing {
namespace {

// Has the openssl program make a test authority and a server certificate signed by it, and hands
// out their paths from a cache folder. shared calls inCache on first use and keeps the paths for
// the rest of the process; inCache gives cachedDirectory the key and makeCertificates as the
// function that fills the folder. The steps in makeCertificates must keep their order, since the
// last one signs with files the earlier ones wrote.
constexpr const char* kCacheKey = "certificates-v1";
constexpr const char* kValidDays = "3650";

void openssl(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"openssl"};
  argv.insert(argv.end(), args.begin(), args.end());
  const ProcessResult result = runProcess(argv);
  if (!result.ok()) throw std::runtime_error(commandLine(argv) + " failed: " + result.describe());
}


void makeCertificates(const std::filesystem::path& dir) {
  const auto path = [&](const char* name) { return (dir / name).string(); };
  openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256", "-days", kValidDays, "-subj",
           "/O=Kelvo Tests/CN=Kelvo Test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
           "keyUsage=critical,keyCertSign,cRLSign", "-keyout", path("ca.key"), "-out", path("ca.pem")});
  openssl({"req", "-new", "-newkey", "rsa:2048", "-nodes", "-sha256", "-subj", "/O=Kelvo Tests/CN=localhost",
           "-keyout", path("server.key"), "-out", path("server.csr")});
  // Clients match the host against subjectAltName, not the common name; the IP entry is needed
  // because NginxServer::url uses the numeric loopback address.
  writeFile(dir / "server.ext",
            "basicConstraints=critical,CA:FALSE\n"
            "keyUsage=critical,digitalSignature,keyEncipherment\n"
            "extendedKeyUsage=serverAuth\n"
            "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
  // The serial's decimal digits are read as hex: a random 4000 gives 0x400001. It differs between
  // runs because clients may reject two certificates with the same issuer and serial; the final 01
  // keeps it above zero.
  openssl({"x509", "-req", "-sha256", "-days", kValidDays, "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey",
           path("ca.key"), "-set_serial", "0x" + std::to_string(std::random_device{}()) + "01", "-extfile",
           path("server.ext"), "-out", path("server.pem")});
}

}  // namespace

const TestCertificates& TestCertificates::shared() {
  // The language runs this once even when threads race; if it throws, the next call tries again.
  static const TestCertificates certificates = inCache(defaultCacheRoot());
  return certificates;
}

TestCertificates TestCertificates::inCache(const std::filesystem::path& cacheRoot) {
  const std::filesystem::path dir = cachedDirectory(cacheRoot, kCacheKey, makeCertificates);
  return {dir / "ca.pem", dir / "server.pem", dir / "server.key"};
}

}  // namespace kelvo::testing
