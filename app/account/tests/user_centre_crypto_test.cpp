// The parameter packing's DES, MD5 and Base64 against OpenSSL's command line
// as the independent peer.
#include "kelvo_testing/process.h"
#include "kelvo_testing/temporary_directory.h"
#include "account/login/des_cbc_cipher.h"
#include "account/login/login_handler.h"
#include "account/login/md5_hex.h"
#include "qt_test_env.h"
#include "core/services/preferences.h"

#include "core/log/logger.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::account;
using namespace kelvo::testing;

namespace {

class OpenSslPeer : public ::testing::Test {
protected:
  // The packing test depends on a clean start: it expects the default key, although another test
  // here stores its own.
  void SetUp() override { resetAppState(); }

  // Each call writes a new numbered file in the temporary directory, so the inputs of one test do
  // not overwrite each other. The path is returned as the value for -in.
  std::string file(const QByteArray& bytes) {
    const std::string path = (dir.path() / ("input" + std::to_string(++files))).string();
    QFile out(QString::fromStdString(path));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
  }
  // Returns what the program wrote to standard output. A failed run is recorded as a test failure,
  // yet the output is still returned, so the comparison that follows may fail as well.
  std::string openssl(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult result = runProcess(argv);
    EXPECT_TRUE(result.ok()) << result.describe();
    return result.out;
  }

  TemporaryDirectory dir;
  int files = 0;
};

const QByteArray shippedKey = "6f0d8e47";
// The openssl program takes -K and -iv as hex digits: the eight key bytes become sixteen.
const std::string shippedKeyHex = QByteArray(shippedKey).toHex().toStdString();

}  // namespace

TEST_F(OpenSslPeer, PackingMatchesOpenSslDesCbcWithTheKeyAsIvAndBase64OnOneLine) {
  // The lengths lie on both sides of the 8-byte block: 7 bytes give 8 of ciphertext, 8 give 16 and
  // 16 give 24.
  const QList<QByteArray> texts = {
      "a", "1234567", "12345678", "0123456789abcdef", "method=UserIntf.getCaptcha&v=1.1&format=json",
      "method=UserIntf.login&username=13800000000&password=5f933566e6a228758725650790720349&head_type=n"
      "&is_keep_alive=1&v=1.1&format=json&sig=0123456789abcdef0123456789abcdef"};
  for (const QByteArray& text : texts) {
    // DES sits in OpenSSL's legacy provider, and naming one provider stops the default one from
    // loading by itself, so both are named. -A keeps the Base64 on one line, which openssl would
    // otherwise break after 64 characters.
    const std::string expected = openssl({"enc", "-des-cbc", "-provider", "legacy", "-provider", "default", "-K",
                                          shippedKeyHex, "-iv", shippedKeyHex, "-base64", "-A", "-in", file(text)});
    const QString packed = LoginHandler::encode(QString::fromLatin1(text));
    EXPECT_EQ(packed.toStdString(), QString::fromStdString(expected).trimmed().toStdString()) << text.toStdString();
    EXPECT_FALSE(packed.contains(QLatin1Char('\n')));
    // PKCS#7 always pads: whole blocks get a whole block more.
    EXPECT_EQ(QByteArray::fromBase64(packed.toLatin1()).size(), (text.size() / 8 + 1) * 8) << text.toStdString();
  }
}

TEST_F(OpenSslPeer, WhatOpenSslEnciphersIsDecipheredBack) {
  // These are 56 bytes, seven whole blocks, so the ciphertext ends in a block of nothing but
  // padding, which decrypt() has to remove.
  const QByteArray plain = "format=json&method=UserIntf.getCaptcha&v=1.1 with a tail";
  openssl({"enc", "-des-cbc", "-provider", "legacy", "-provider", "default", "-K",
                                      shippedKeyHex, "-iv", shippedKeyHex, "-in", file(plain), "-out",
                                      (dir.path() / "cipher.bin").string()});
  QFile cipherFile(QString::fromStdString((dir.path() / "cipher.bin").string()));
  ASSERT_TRUE(cipherFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(DesCbcCipher::decrypt(cipherFile.readAll(), shippedKey, shippedKey), plain);
  EXPECT_TRUE(DesCbcCipher::available());
}

TEST_F(OpenSslPeer, TheKeyIsASettingWithTheShippedValueAsDefault) {
  // The encode() calls below must each see the value stored just before them, so a key remembered
  // from an earlier call would fail this test.
  Preferences::instance().setString(QStringLiteral("userCentre/desKey"), QStringLiteral("k3y0f8ch"));
  const std::string keyHex = QByteArray("k3y0f8ch").toHex().toStdString();
  const QByteArray text = "method=UserIntf.getCaptcha&v=1.1&format=json";
  const std::string expected = openssl({"enc", "-des-cbc", "-provider", "legacy", "-provider", "default", "-K", keyHex,
                                        "-iv", keyHex, "-base64", "-A", "-in", file(text)});
  EXPECT_EQ(LoginHandler::encode(QString::fromLatin1(text)).toStdString(), QString::fromStdString(expected).trimmed().toStdString());
  // A key of the wrong length cannot match the user centre's: the shipped one is used.
  Preferences::instance().setString(QStringLiteral("userCentre/desKey"), QStringLiteral("short"));
  EXPECT_EQ(LoginHandler::encode(QString::fromLatin1(text)),
            QString::fromLatin1(DesCbcCipher::encrypt(text, shippedKey, shippedKey).toBase64()));
}

TEST_F(OpenSslPeer, Md5MatchesOpenSslDigest) {
  const QList<QByteArray> inputs = {"", "abc", "password", QString::fromUtf8("密码123").toUtf8(),
                                    "format=jsonmethod=UserIntf.getCaptchav=1.1c3e8a1f5"};
  for (const QByteArray& input : inputs) {
    // With -r the digest is printed first and the file name after it; the first 32 characters are
    // the 16 digest bytes in hex.
    const std::string out = openssl({"dgst", "-md5", "-r", file(input)});
    EXPECT_EQ(md5Hex(input).toStdString(), out.substr(0, 32)) << input.toStdString();
  }
}

TEST_F(OpenSslPeer, Base64MatchesOpenSslForEveryTailLength) {
  // Steps of 7 take the length modulo 3 through 0, 1 and 2 in turn: 0, 7 and 14 bytes end in no,
  // two and one padding signs.
  for (int length = 0; length < 70; length += 7) {
    QByteArray bytes;
    for (int i = 0; i < length; ++i) bytes.append(char((i * 37 + 11) & 0xFF));
    const std::string out = openssl({"base64", "-A", "-in", file(bytes)});
    EXPECT_EQ(bytes.toBase64().toStdString(), QString::fromStdString(out).trimmed().toStdString()) << length;
  }
}

// Runs in a child process whose OpenSSL finds no modules (see below).
TEST(DesWithoutLegacyProvider, ChildProbe) {
  if (!qEnvironmentVariableIsSet("KELVO_DES_PROBE")) GTEST_SKIP() << "runs only as the child of the next test";
  ensureApp();
  QStringList lines;
  Logger::setLogLevel(LogLevel::debug);
  Logger::setConsoleSink([&](const QString& line) { lines << line; });
  EXPECT_FALSE(DesCbcCipher::available());
  EXPECT_THROW(LoginHandler::encode(QStringLiteral("method=UserIntf.getCaptcha")), DesCbcError);
  // This comes before ASSERT_EQ, which may return early: the sink refers to the local list and
  // must not outlive it.
  Logger::setConsoleSink([](const QString&) {});
  // Both available() and encode() have met the missing provider by now, yet a single line is
  // expected, so the failure may be logged only once per process.
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines.first().contains(QStringLiteral("DES-CBC unavailable: OpenSSL's legacy provider"))) << lines.first().toStdString();
}

// Starts this same test program again with OPENSSL_MODULES pointing at an empty directory, so that
// the legacy provider cannot be found. A process of its own is needed because the providers
// already loaded here, and a failure already logged, would last for the rest of the run.
TEST(DesWithoutLegacyProvider, FailsWithOneClearLogLine) {
  ensureApp();
  TemporaryDirectory noModules;
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("OPENSSL_MODULES"), QString::fromStdString(noModules.path().string()));
  environment.insert(QStringLiteral("KELVO_DES_PROBE"), QStringLiteral("1"));
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DesWithoutLegacyProvider.ChildProbe")});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromUtf8(child.readAllStandardOutput());
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // Exit code 0 is not enough: a skipped test, or a filter that matches nothing after a rename,
  // ends with 0 as well. This line and the next rule out both.
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
  EXPECT_FALSE(output.contains(QStringLiteral("SKIPPED"))) << output.toStdString();
}
