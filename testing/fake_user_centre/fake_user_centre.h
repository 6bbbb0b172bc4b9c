// A fake user centre: HTTPS on loopback, "/api.php?parad=…&from=…" with the
// parameters unpacked and their signature checked, accounts with passwords,
// captchas with a token in the "sc" header, and scripted replies for failures.
#pragma once

#include "fake_https_server.h"
#include "parameter_unpacker.h"

#include <QList>
#include <QObject>
#include <deque>
#include <optional>

namespace kelvo::testing {

struct UserCentreRequest {
  QString method;                  // the "method" pair, empty when unreadable
  QByteArray encodedQuery;         // the query exactly as it arrived
  QString from;
  std::optional<UnpackedParameters> parameters;
  bool signatureValid = false;
};

// The DES key and signing salt the fake expects (the application's shipped values).
struct UserCentreKeys {
  QByteArray desKey = QByteArrayLiteral("6f0d8e47");
  QString salt = QStringLiteral("c3e8a1f5");
};

class FakeUserCentre : public QObject {
  Q_OBJECT
public:
  struct Account {
    QString phone, password, n, t, nid;
  };
  enum class Mode {
    normal,        // accounts, passwords and captchas decide
    refuse,        // errno `code` (a number) with `message`
    refuseAsText,  // errno `code` as text with `message`
    noAccount,     // errno 0 and a user without "t"
    textSuccess,   // a normal sign-in whose errno is the text "0"
    malformedJson, // a body that is not JSON
    httpStatus,    // HTTP status `code`
    silent,        // never answers
    padded,        // a normal answer padded to `code` bytes, its length announced
    paddedChunked, // the same in chunks without a length: only the bytes tell
    trickle,       // a normal answer, one byte every `trickleInterval`
  };
  struct Reply {
    Mode mode = Mode::normal;
    qint64 code = 0;
    QString message;
  };

  FakeUserCentre(FakeHttpsServer::Credentials credentials, UserCentreKeys keys = {}, QObject* parent = nullptr);
  // Null when a file cannot be read; `error` then says which and why.
  static FakeUserCentre* fromFiles(const QString& certificateFile, const QString& keyFile, QObject* parent = nullptr,
                                   QString* error = nullptr);

  bool listenOnLoopback(quint16 port = 0);
  QString listenError() const { return _listenError; }
  // "https://localhost:<port>", the user centre's base address.
  QString baseUrl() const;
  void setRequestLog(std::function<void(const QString& line)> log) { _server->setRequestLog(std::move(log)); }

  // The account of the local demo, signed in as the fake backend's account.
  static Account demoAccount();
  void addAccount(const Account& account) { _accounts.append(account); }
  // From now on a sign-in needs the answer to the latest captcha; without a
  // valid token it is refused with `code` (5009, 5010 or 5011).
  void demandCaptcha(qint64 code = 5010, QString message = QStringLiteral("请输入验证码"));
  // The next sign-in requests are answered by these replies, in order; then normal.
  void scriptSignIns(QList<Reply> replies);
  // The next captcha requests are answered by these replies (non-normal modes only).
  void scriptCaptchas(QList<Reply> replies);

  QString lastCaptchaCode() const { return _captchaCode; }
  QString lastCaptchaToken() const { return _captchaToken; }
  const QList<UserCentreRequest>& requests() const { return _requests; }

private:
  std::optional<FakeHttpResponse> serve(const FakeHttpRequest& request);
  std::optional<FakeHttpResponse> signIn(const UnpackedParameters& parameters, bool errnoAsText);
  static bool byHand(Mode mode) { return mode == Mode::padded || mode == Mode::paddedChunked || mode == Mode::trickle; }
  // A normal answer written by hand for the padded and trickling modes.
  void answerByHand(const FakeHttpResponse& normal, const Reply& reply);
  std::optional<FakeHttpResponse> captcha();
  static std::optional<FakeHttpResponse> scripted(const Reply& reply);

  FakeHttpsServer* _server;  // a child
  UserCentreKeys _keys;
  QString _listenError;
  QList<Account> _accounts;
  std::optional<std::pair<qint64, QString>> _captchaDemand;
  QString _captchaCode;
  QString _captchaToken;
  std::deque<Reply> _signInScript;
  std::deque<Reply> _captchaScript;
  QList<UserCentreRequest> _requests;
};

}  // namespace kelvo::testing
