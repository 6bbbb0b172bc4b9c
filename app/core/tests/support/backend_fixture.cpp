/*
 * Gives tests built on BackendTest a fake server on loopback and a reset user state, and turns
 * futures into plain outcomes that a test can compare. SetUp trusts the test authority, starts the
 * server, stores its address in the preferences, and then resets the base URL and initialises the
 * user manager, waiting for both. TearDown closes the server first, lets the requests in flight
 * drain, and resets the user state last.
 */
#include "backend_fixture.h"

#include "kelvo_testing/test_certificates.h"
#include "core/net/network_basic.h"
#include "core/net/trusted_authorities.h"
#include "core/net/url_helper.h"
#include "qt_test_env.h"
#include "core/services/preferences.h"
#include "core/user/user_manager.h"

#include <QCoreApplication>
#include <QFile>

namespace kelvo::testing {

// An unfinished future gives an outcome with `finished` false and nothing else set, so this never
// blocks. On a finished one, waitForFinished() only serves to rethrow a stored exception; if none
// comes, `value` becomes true.
Outcome<void> outcomeOf(QFuture<void> future) {
  Outcome<void> outcome;
  if (!future.isFinished()) return outcome;
  outcome.finished = true;
  try {
    future.waitForFinished();
    outcome.value = true;
  } catch (const ResponseData& error) {
    outcome.error = error;
  } catch (const std::exception& error) {
    outcome.otherError = error.what();
  }
  return outcome;
}

bool waitForFuture(const std::function<bool()>& finished) { return spinUntil(finished); }

void BackendTest::SetUp() {
  resetAppState();
  UserManager::instance().resetForTesting();
  const TestCertificates& certs = TestCertificates::shared();
  // The static initialiser runs once per process, so the authority is added once however many
  // tests run. If the file can't be opened, the false result stays and later tests stop at the
  // assertion too.
  static const bool trusted = [&] {
    QFile ca(QString::fromStdString(certs.caCertificate.string()));
    if (!ca.open(QIODevice::ReadOnly)) return false;
    TrustedAuthorities::add(QSslCertificate::fromData(ca.readAll()));
    return true;
  }();
  ASSERT_TRUE(trusted);
  backend.reset(FakeBackend::fromFiles(QString::fromStdString(certs.serverCertificate.string()),
                                       QString::fromStdString(certs.serverKey.string())));
  ASSERT_TRUE(backend && backend->listenOnLoopback());
  Preferences::instance().setString(QStringLiteral("network/baseUrl"), backend->baseUrl());
  ASSERT_TRUE(waitForFuture([f = UrlHelper::resetBaseURL()] { return f.isFinished(); }));
  QFuture<void> initialised = UserManager::instance().initialize();
  ASSERT_TRUE(waitForFuture([&] { return initialised.isFinished(); }));
}

void BackendTest::TearDown() {
  // Closing the server ends every request still waiting; their replies go
  // with the next turns of the loop.
  backend.reset();
  EXPECT_TRUE(spinUntil([] { return NetworkBasic::instance().inFlight() == 0; }));
  NetworkBasic::instance().clearConnections();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  UserManager::instance().resetForTesting();
}

UserTarn BackendTest::account() { return UserTarn::fromJson(fakeBackendAccount()); }

UserInfo BackendTest::signIn() {
  UserInfo info;
  info.userTarn = account();
  const Json list = fakeBackendData(QStringLiteral("/User/getUserList"));
  for (const Json& edu : list["student_list"]) info.userEdus.push_back(UserEdu::fromJson(edu));
  for (const Json& edu : list["teacher_list"]) info.userEdus.push_back(UserEdu::fromJson(edu));
  // Students are pushed before teachers, so index 1 counts through the students first. at() throws
  // if the data holds fewer than two identities.
  info.selectUserEdu = info.userEdus.at(1);
  UserManager::instance().storeUserInfo(info);
  return info;
}

}  // namespace kelvo::testing
