/*
 * Readies a process to run the application's pages against a fake backend. The environment calls
 * redirect the folders, the test authority's certificate joins the trusted ones, and signing in
 * writes the backend address to settings reopened under the given home, then stores a user built
 * from canned JSON. Asynchronous steps are waited for by turning the event loop, so a
 * QCoreApplication must exist before signing in.
 */
#include "app_bench_setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>

#include "core/net/trusted_authorities.h"
#include "core/net/url_helper.h"
#include "core/services/preferences.h"
#include "core/user/user_manager.h"
#include "fake_backend_data.h"
#include "kelvo_testing/test_certificates.h"

namespace kelvo::bench {
namespace {

template<class Future>
void settle(const Future& future) {
  // After 30 s this returns whether or not the future has finished, and the caller simply goes on.
  QElapsedTimer timer;
  timer.start();
  while (!future.isFinished() && timer.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

void usePrivateHome(const QString& home) {
  qputenv("XDG_DATA_HOME", (home + "/data").toUtf8());
  qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
  qputenv("XDG_CACHE_HOME", (home + "/cache").toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

void trustTestAuthority() {
  QFile ca(QString::fromStdString(kelvo::testing::TestCertificates::shared().caCertificate.string()));
  ca.open(QIODevice::ReadOnly);
  TrustedAuthorities::add(QSslCertificate::fromData(ca.readAll()));
}

void signInFakeBackendTeacher(const QString& home, const QString& backendBaseUrl) {
  Preferences::reopen(QDir(home).filePath(QStringLiteral("preferences.ini")));
  Preferences::instance().setString(QStringLiteral("network/baseUrl"), backendBaseUrl);
  settle(UrlHelper::resetBaseURL());
  settle(UserManager::instance().initialize());
  UserInfo user;
  user.userTarn = UserTarn::fromJson(kelvo::testing::fakeBackendAccount());
  const kelvo::testing::Json list = kelvo::testing::fakeBackendData(QStringLiteral("/User/getUserList"));
  for (const kelvo::testing::Json& edu : list["teacher_list"]) user.userEdus.push_back(UserEdu::fromJson(edu));
  // front() needs at least one entry in teacher_list.
  user.selectUserEdu = user.userEdus.front();
  UserManager::instance().storeUserInfo(user);
}

}  // namespace kelvo::bench
