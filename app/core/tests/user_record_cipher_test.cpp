// The user-record cipher against OpenSSL's command line as the reference.
#include "core/user/user_record_cipher.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// AES-256 takes exactly 32 bytes of key, and the IV below fills one block of 16 bytes, the first
// counter block of CTR mode.
const QByteArray key("Vq7Lr2Xn8Tz4Kb6Wm1Hs9Pd3Jf5Gc0Ya");
const QByteArray iv("kelvo-user-store");

// Runs the input through the openssl program. Nothing is padded here, so callers pass text already
// padded by pkcs7().
QByteArray opensslCtr(const QByteArray& input) {
  QProcess openssl;
  openssl.start("openssl", {"enc", "-aes-256-ctr", "-nopad", "-K", QString::fromLatin1(key.toHex()), "-iv",
                            QString::fromLatin1(iv.toHex())});
  EXPECT_TRUE(openssl.waitForStarted());
  openssl.write(input);
  // Closing the input tells openssl that the data has ended; otherwise it would wait for more and
  // the run would time out.
  openssl.closeWriteChannel();
  EXPECT_TRUE(openssl.waitForFinished(30000));
  return openssl.readAllStandardOutput();
}

QByteArray pkcs7(const QByteArray& plain) {
  // The padding is 1 to 16 bytes, never 0: 15 bytes get one byte of value 1, while 16 bytes get a
  // whole further block of value 16.
  const int padding = 16 - int(plain.size() % 16);
  return plain + QByteArray(padding, char(padding));
}

}  // namespace

TEST(UserRecordCipher, MatchesOpensslForEveryPaddingLength) {
  const UserRecordCipher cipher(key, iv);
  // Lengths around block edges, and enough blocks for the counter to carry.
  for (int length : {0, 1, 15, 16, 17, 31, 32, 100, 1000}) {
    QByteArray plain;
    for (int i = 0; i < length; ++i) plain += char('a' + i % 26);
    const QByteArray encrypted = cipher.encrypt(plain);
    EXPECT_EQ(encrypted.size() % 16, 0);
    EXPECT_EQ(encrypted, opensslCtr(pkcs7(plain))) << length;
    EXPECT_EQ(cipher.decrypt(encrypted), plain) << length;
  }
  // Padding counts UTF-8 bytes, not characters: this text has 14 characters but 20 bytes, padded
  // to 32.
  const QString text = QString::fromUtf8("{\"name\":\"王老师\"}");
  EXPECT_EQ(cipher.encryptToBase64(text), QString::fromLatin1(opensslCtr(pkcs7(text.toUtf8())).toBase64()));
  EXPECT_EQ(cipher.decryptFromBase64(cipher.encryptToBase64(text)), text);
}

TEST(UserRecordCipher, RejectsDamagedCipherText) {
  const UserRecordCipher cipher(key, iv);
  QByteArray good = cipher.encrypt("hello");
  QByteArray damaged = good;
  // CTR mode carries a flipped bit straight into the plain text. "hello" ends in padding bytes of
  // 11, and 11 with bit 0x20 flipped is 43, more than a block, so the padding check refuses it.
  damaged[15] = char(damaged[15] ^ 0x20);
  EXPECT_THROW(cipher.decrypt(damaged), UserRecordCipherError);
  EXPECT_THROW(cipher.decrypt(good.left(10)), UserRecordCipherError);
  // Even an empty text encrypts to 16 bytes, so empty cipher text cannot be genuine.
  EXPECT_THROW(cipher.decrypt(QByteArray()), UserRecordCipherError);
  // Qt's default base64 decoding skips characters it does not know, so the decoder has to be
  // strict to refuse this.
  EXPECT_THROW(cipher.decryptFromBase64("@@@"), UserRecordCipherError);
  EXPECT_THROW(UserRecordCipher(QByteArray(31, 'k'), iv), UserRecordCipherError);
  // Malformed UTF-8 inside a good cipher text is replaced, not rejected.
  const QString base64 = QString::fromLatin1(cipher.encrypt("\xff\xfe ok").toBase64());
  EXPECT_TRUE(cipher.decryptFromBase64(base64).endsWith(" ok"));
}
