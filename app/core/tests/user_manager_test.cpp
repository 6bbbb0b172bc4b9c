// The user store: records, events, sign-in, refresh, sign-out, unreadable
// records, and a read-back by a second process.
#include "backend_fixture.h"
#include "qt_test_env.h"
#include "core/services/event_bus.h"
#include "core/services/preferences.h"
#include "core/user/user_manager.h"
#include "core/user/user_record_cipher.h"
#include "core/views/toast.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

using namespace kelvo;
using namespace kelvo::testing;
using Mode = FakeBackend::Mode;

namespace {

// Records what the user store announces. Login and logout events go into one list in order of
// arrival, toasts into another, so a test can compare a whole sequence and notice an event that
// came twice or not at all.
class UserManagerTest : public BackendTest {
protected:
  void SetUp() override {
    BackendTest::SetUp();
    subscriptions.on(EventNames::loginDesktop, this, "in", [this](const QVariant& v) {
      // The selected identity is read without a check, so a login event must carry one; signing in
      // as 601 adds "login:601".
      events << "login:" + v.value<UserInfo>().selectUserEdu->id.value_or(QString());
    });
    subscriptions.on(EventNames::logoutDesktop, this, "out", [this](const QVariant&) {
      // Both values are taken while the event is being delivered, not afterwards. "records=0
      // cached=0" therefore proves that the stored record and the cached user were gone before
      // listeners were told.
      events << QStringLiteral("logout records=%1 cached=%2")
                    .arg(Preferences::instance().contains(UserStoreKeys::userTarn))
                    .arg(UserManager::instance().isLogin());
    });
    // The connection has no context object to end it, and the lambda holds this fixture, so it is
    // kept for TearDown to cut.
    toastConnection = QObject::connect(&Toast::instance(), &Toast::shown, [this](const QString& t) { toasts << t; });
  }
  void TearDown() override {
    // Toast is a singleton that outlives the fixture; left connected, a later toast would write
    // into a destroyed list.
    QObject::disconnect(toastConnection);
    subscriptions.clear();
    BackendTest::TearDown();
  }
  // A new process's view of the store: nothing cached, the handle fetched again.
  void restart() {
    // The reset comes first so that initialize() starts with no user in memory. The preferences
    // stay as they are, which makes the stored records the source of whatever is read next.
    UserManager::instance().resetForTesting();
    settle(UserManager::instance().initialize());
  }

  EventSubscriptions subscriptions;
  QMetaObject::Connection toastConnection;
  QStringList events;
  QStringList toasts;
};

}  // namespace

TEST_F(UserManagerTest, StoresThreeRecordsOnlyForACompleteUser) {
  UserInfo info = signIn();
  EXPECT_EQ(events, QStringList({"login:601"}));
  for (const QString& key : {UserStoreKeys::userTarn, UserStoreKeys::userEdus, UserStoreKeys::selectUserEdu}) {
    EXPECT_TRUE(Preferences::instance().contains(key));
  }
  // The preferences file holds secrets: its owner alone may read it.
  EXPECT_EQ(QFile::permissions(Preferences::instance().path()), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                  QFileDevice::ReadUser | QFileDevice::WriteUser);
  // Without this the checks below would be answered from memory and say nothing about the records.
  restart();
  EXPECT_TRUE(UserManager::instance().isLogin());
  EXPECT_EQ(UserManager::instance().userInfo()->userEdus.size(), 3u);
  EXPECT_EQ(UserManager::instance().userInfo()->userTarn.toJson(), info.userTarn.toJson());

  events.clear();
  // Two incomplete users: one lacks t, the other lacks its selected identity. The second also gets
  // a different nid, so that a store which wrongly took it would show up in the nid check below.
  UserInfo noT = info;
  noT.userTarn.t.reset();
  UserInfo noSelection = info;
  noSelection.selectUserEdu.reset();
  noSelection.userTarn.nid = QStringLiteral("other");
  UserManager::instance().storeUserInfo(noT);
  UserManager::instance().storeUserInfo(noSelection);
  EXPECT_TRUE(events.isEmpty());
  // Refused users change neither the cache nor, as the empty event list shows, what listeners
  // know.
  EXPECT_EQ(UserManager::instance().userInfo()->userTarn.nid, "10001");

  // One or two of the three records are no user.
  Preferences::instance().remove(UserStoreKeys::selectUserEdu);
  // The cache still holds the complete user, so the missing record is noticed only after a
  // restart.
  restart();
  EXPECT_FALSE(UserManager::instance().userInfo());
  EXPECT_FALSE(UserManager::instance().isLogin());
}

TEST_F(UserManagerTest, LoginFetchesIdentitiesWithoutSelecting) {
  signIn();
  events.clear();
  // login() returns the account with its identities but leaves the choice of one to the caller, so
  // no login event is sent yet.
  const auto login = settle(UserManager::instance().login(account()));
  ASSERT_TRUE(login.value);
  const auto& edus = login.value->userEdus;
  ASSERT_EQ(edus.size(), 3u);
  EXPECT_TRUE(edus[0].studentNumber);
  EXPECT_EQ(edus[2].id, "602");
  EXPECT_FALSE(login.value->selectUserEdu);
  EXPECT_FALSE(UserManager::instance().isLogin());  // the cache wins over the stored records
  // Of the three identities the first has a student number; the other two are the teachers.
  EXPECT_EQ(login.value->teacherList().size(), 2u);
  EXPECT_TRUE(events.isEmpty());
  // The cookie values go out as they are: the characters +, /, = and & are not percent-encoded.
  EXPECT_EQ(backend->requests().last().cookie, "N=n-cookie+1/=;T=t-cookie&2;");

  // With an error number in the reply, login() must end in an error instead of returning a user
  // without identities.
  backend->setReply("*", {Mode::errnoText, "1"});
  EXPECT_TRUE(settle(UserManager::instance().login(account())).error);
}

TEST_F(UserManagerTest, LogoutRemovesRecordsThenEmitsOnceInALaterTurn) {
  signIn();
  events.clear();
  // The future is kept and not yet waited for, so the next check sees the state right after the
  // call returns. Listeners must not run inside logout() itself, only once the event loop turns.
  QFuture<void> out = UserManager::instance().logout();
  EXPECT_TRUE(events.isEmpty());
  settle(out);
  // Comparing the whole list also proves that the event was sent once.
  EXPECT_EQ(events, QStringList({"logout records=0 cached=0"}));
  restart();
  EXPECT_FALSE(UserManager::instance().userInfo());
}

TEST_F(UserManagerTest, RefreshFindsTheSelectionAgainOrSignsOut) {
  signIn();
  Json edus = fakeBackendData("/User/checkUser");
  // Entry 1 is the selected identity. Its school name changes while its id stays, so the refresh
  // has to find it again by something other than a comparison of the whole record.
  edus[1]["school_name"] = "新校区";
  backend->setData("/User/checkUser", edus);
  const auto refreshed = settle(UserManager::instance().refreshUserInfo());
  // Two levels of optional: the outer one says that the call succeeded, the inner one holds the
  // user and is empty when the refresh ended in a sign-out.
  ASSERT_TRUE(refreshed.value && *refreshed.value);
  EXPECT_EQ((*refreshed.value)->selectUserEdu->schoolName, "新校区");
  // The new name must have reached the records too, not just the cached user.
  restart();
  EXPECT_EQ(UserManager::instance().userInfo()->selectUserEdu->schoolName, "新校区");

  edus.erase(1);
  backend->setData("/User/checkUser", edus);
  const auto gone = settle(UserManager::instance().refreshUserInfo());
  ASSERT_TRUE(gone.value);
  // Losing the selected identity is a normal outcome with an empty user, not an error of the call.
  EXPECT_FALSE(*gone.value);
  EXPECT_EQ(toasts, QStringList({"请重新登录"}));
  // The logout event may come after the refresh has finished, hence the wait in place of a direct
  // check.
  ASSERT_TRUE(spinUntil([&] { return events.contains("logout records=0 cached=0"); }));
}

TEST_F(UserManagerTest, UpdateTeacherInfoNeedsATeacherIdentity) {
  signIn();
  Json list = fakeBackendData("/User/getUserList");
  // Removes a teacher who is not selected: the three identities become two and the selection 601
  // survives.
  list["teacher_list"].erase(1);
  backend->setData("/User/getUserList", list);
  const auto updated = settle(UserManager::instance().updateTeacherInfo());
  ASSERT_TRUE(updated.value && *updated.value);
  EXPECT_EQ((*updated.value)->userEdus.size(), 2u);
  EXPECT_EQ((*updated.value)->selectUserEdu->id, "601");

  // With no teacher left the result is empty, and the toast differs from the one a plain refresh
  // shows.
  list["teacher_list"] = Json::array();
  backend->setData("/User/getUserList", list);
  const auto gone = settle(UserManager::instance().updateTeacherInfo());
  EXPECT_FALSE(*gone.value);
  EXPECT_EQ(toasts, QStringList({"用户身份已失效"}));
}

TEST_F(UserManagerTest, SignOutDuringARefreshStoresNothing) {
  signIn();
  // The backend stops answering, so the refresh is still open while the sign-out runs and the two
  // overlap.
  backend->setReply("*", {Mode::silent});
  QFuture<std::optional<UserInfo>> refresh = UserManager::instance().refreshUserInfo();
  settle(UserManager::instance().logout());
  EXPECT_FALSE(UserManager::instance().isLogin());
  EXPECT_FALSE(Preferences::instance().contains(UserStoreKeys::userEdus));
}

TEST_F(UserManagerTest, UnreadableRecordsCountAsSignedOutAndAreRemoved) {
  // A key of the right length with the same IV gives valid base64 in whole blocks, so this record
  // passes the outer checks and fails on its decrypted content. "AAAA" fails sooner: it decodes to
  // three bytes, less than one block of 16.
  const UserRecordCipher other(QByteArray(32, 'k'), QByteArrayLiteral("kelvo-user-store"));
  const std::vector<std::pair<const char*, QString>> cases = {
      {"bad base64", QStringLiteral("***")},
      {"not whole blocks", QStringLiteral("AAAA")},
      {"other key", other.encryptToBase64(QStringLiteral("{\"id\":\"601\"}"))},
  };
  for (const auto& [name, record] : cases) {
    // Each round needs a new sign-in, because the round before ended with the records removed.
    signIn();
    // One record is spoiled and the others stay good, yet all must go: a partial user is never
    // kept.
    Preferences::instance().setString(UserStoreKeys::selectUserEdu, record);
    restart();
    EXPECT_FALSE(UserManager::instance().isLogin()) << name;
    EXPECT_FALSE(Preferences::instance().contains(UserStoreKeys::userTarn)) << name;
    EXPECT_FALSE(Preferences::instance().contains(UserStoreKeys::selectUserEdu)) << name;
  }
  // Readable cipher text whose JSON has the wrong types.
  signIn();
  restart();
  const UserInfo stored = *UserManager::instance().userInfo();
  Json badEdu = stored.selectUserEdu->toJson();
  // The id is a string in a valid record. As a number the text still parses as JSON, so the
  // failure comes when the fields are read.
  badEdu["id"] = 601;
  // Here initialize() runs before the bad record is written, unlike in the loop above. The record
  // is then met by userInfo() itself, which has nothing cached and must read the preferences.
  UserManager::instance().resetForTesting();
  settle(UserManager::instance().initialize());
  // Key and IV have to match the store's own, or the record would fail to decrypt and never reach
  // the type check.
  UserRecordCipher shipped(QByteArray("Vq7Lr2Xn8Tz4Kb6Wm1Hs9Pd3Jf5Gc0Ya"), QByteArrayLiteral("kelvo-user-store"));
  Preferences::instance().setString(UserStoreKeys::selectUserEdu, shipped.encryptToBase64(QString::fromStdString(badEdu.dump())));
  EXPECT_FALSE(UserManager::instance().userInfo());
  EXPECT_FALSE(Preferences::instance().contains(UserStoreKeys::userEdus));
}

TEST_F(UserManagerTest, ASecondProcessReadsTheStoredUser) {
  signIn();
  QProcess probe;
  // The probe is looked up beside the test program, so both must be built into the same folder.
  probe.setProgram(QCoreApplication::applicationDirPath() + "/kelvo_user_store_probe");
  probe.start();
  ASSERT_TRUE(probe.waitForFinished(30000));
  // The probe exits with 1 when it finds no user or no selection; its error output is then shown
  // with the failure.
  EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().constData();
  const Json printed = Json::parse(probe.readAllStandardOutput().toStdString());
  EXPECT_EQ(printed["userTarn"], account().toJson());
  EXPECT_EQ(printed["selectUserEdu"]["id"], "601");
  EXPECT_EQ(printed["userEdus"].size(), 3u);
}
