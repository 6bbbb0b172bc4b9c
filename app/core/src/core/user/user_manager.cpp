/*
 * Keeps the signed-in user in memory and as enciphered JSON records in Preferences, and moves it
 * through sign-in, refresh and sign-out. Reads try the cache first and the records second, so
 * initialize() must have finished before a stored user can be seen. login() fills only the cache;
 * the user counts as logged in once an identity is chosen, which storeUserInfo() saves and
 * announces. The two refresh operations compare _session, which logout() raises, before they touch
 * the cache.
 */
#include "core/user/user_manager.h"

#include "core/log/log.h"
#include "core/net/net_work_api_manager.h"
#include "core/services/event_bus.h"
#include "core/services/futures.h"
#include "core/services/platform.h"
#include "core/services/preferences.h"
#include "core/user/login_channel.h"
#include "core/user/user_record_cipher.h"
#include "core/views/toast.h"

#include <QTimer>

namespace kelvo {

namespace {

const QString tag = QStringLiteral("UserManager");
// The shipped key of the record cipher; a setting may replace it.
const char* const shippedCipherKey = "Vq7Lr2Xn8Tz4Kb6Wm1Hs9Pd3Jf5Gc0Ya";
// Fixed across runs so that records written in one run are read in the next.
const QByteArray recordIv = QByteArrayLiteral("kelvo-user-store");

}  // namespace

UserManager& UserManager::instance() {
  static UserManager manager;
  return manager;
}

void UserManager::resetForTesting() {
  _store = nullptr;
  _cached.reset();
  _cipher.reset();
}

// Built on first use and then kept, so a key setting changed later does not reach a cipher that
// already exists. Records written under a different key normally fail to decode, and readStored()
// then removes them.
const UserRecordCipher& UserManager::cipher() {
  if (!_cipher) {
    QByteArray key = Preferences::instance().stringOr(QLatin1String(cipherKeySetting), QLatin1String(shippedCipherKey)).toUtf8();
    // The size counts UTF-8 bytes, not characters: 31 ASCII letters and one "é" make 33 bytes and
    // are refused here, where UserRecordCipher would throw.
    if (key.size() != 32) {
      logE(tag, QStringLiteral("the configured record key is not 32 bytes; using the shipped key"));
      key = QByteArray(shippedCipherKey);
    }
    _cipher = std::make_shared<UserRecordCipher>(key, recordIv);
  }
  return *_cipher;
}

QFuture<void> UserManager::initialize() {
  return Preferences::obtain().then([this](Preferences* store) { _store = store; });
}

std::optional<UserInfo> UserManager::userInfo() {
  if (_cached) return _cached;
  std::optional<UserInfo> stored = readStored();
  if (stored) _cached = stored;
  return stored;
}

bool UserManager::isLogin() {
  const std::optional<UserInfo> info = userInfo();
  // login() caches a user before an identity is chosen, so a cached user alone does not count as
  // logged in.
  return info && info->selectUserEdu.has_value();
}

std::optional<UserInfo> UserManager::readStored() {
  if (!_store) return std::nullopt;
  const auto select = _store->getString(UserStoreKeys::selectUserEdu);
  const auto tarn = _store->getString(UserStoreKeys::userTarn);
  const auto edus = _store->getString(UserStoreKeys::userEdus);
  // An incomplete set reads as signed out but stays in the store; only records that fail to decode
  // are removed.
  if (!select || !tarn || !edus) return std::nullopt;
  // Covers decryption, JSON parsing and the model conversions, so one unreadable record discards
  // all three.
  try {
    const auto parse = [this](const QString& record) {
      const QByteArray text = cipher().decryptFromBase64(record).toUtf8();
      return Json::parse(text.constData(), text.constData() + text.size());
    };
    UserInfo info;
    info.userTarn = UserTarn::fromJson(parse(*tarn));
    info.userEdus = userEdusFromJson(parse(*edus));
    info.selectUserEdu = UserEdu::fromJson(parse(*select));
    return info;
  } catch (const std::exception& error) {
    logW(tag, QStringLiteral("stored user cannot be read, signing out: ") + QString::fromUtf8(error.what()));
    removeRecords();
    return std::nullopt;
  }
}

// Dereferences _store unchecked: readStored() tests it beforehand and logout() sets it just before
// calling.
void UserManager::removeRecords() {
  _store->remove(UserStoreKeys::userTarn);
  _store->remove(UserStoreKeys::userEdus);
  _store->remove(UserStoreKeys::selectUserEdu);
}

void UserManager::writeRecord(const QString& key, const Json& json) {
  _store->setString(key, cipher().encryptToBase64(QString::fromStdString(json.dump())));
}

void UserManager::storeUserInfo(const UserInfo& info) {
  // An incomplete user is dropped silently: nothing is written, cached or announced.
  if (!_store || !info.userTarn.n || !info.userTarn.t || !info.selectUserEdu) return;
  writeRecord(UserStoreKeys::userTarn, info.userTarn.toJson());
  writeRecord(UserStoreKeys::userEdus, userEdusToJson(info.userEdus));
  writeRecord(UserStoreKeys::selectUserEdu, info.selectUserEdu->toJson());
  _cached = info;
  // Sent after the records and the cache are set, so a listener that calls isLogin() already gets
  // true.
  EventBus::instance().emit(isDeskTop() ? EventNames::loginDesktop : EventNames::login, QVariant::fromValue(info));
}

// Rewrites the identities and the chosen one, but neither the userTarn record nor any event, since
// a refresh is not a new sign-in.
void UserManager::storeEduUserInfo(const UserInfo& info) {
  if (!_store || !info.selectUserEdu) return;
  writeRecord(UserStoreKeys::userEdus, userEdusToJson(info.userEdus));
  writeRecord(UserStoreKeys::selectUserEdu, info.selectUserEdu->toJson());
  _cached = info;
}

QFuture<UserInfo> UserManager::login(std::optional<UserTarn> user) {
  QFuture<UserTarn> account;
  if (isDeskTop()) {
    account = QtFuture::makeReadyFuture(user.value_or(UserTarn{}));
  } else {
    account = LoginChannel::login().then([](const Json& map) { return UserTarn::fromJson(map); });
  }
  return account
      .then([](const UserTarn& tarn) {
        // The account is carried along in a pair, because the next step needs it together with the
        // list fetched for it.
        return NetWorkApiManager::getUserList(tarn.n.value_or(QString()), tarn.nid.value_or(QString()),
                                              tarn.t.value_or(QString()))
            .then([tarn](const UserList& list) { return std::make_pair(tarn, list); });
      })
      .unwrap()
      .then([this](const std::pair<UserTarn, UserList>& result) {
        UserInfo info;
        info.userTarn = result.first;
        info.userEdus = result.second.studentList;
        // Students come first, then teachers: two students and one teacher give three entries with
        // the teacher at index 2. selectUserEdu stays unset until the caller stores a choice.
        info.userEdus.insert(info.userEdus.end(), result.second.teacherList.begin(), result.second.teacherList.end());
        _cached = info;
        return info;
      });
}

QFuture<void> UserManager::logout() {
  return Preferences::obtain().then([this](Preferences* store) {
    // Obtained here again, so that signing out works even when initialize() has not run.
    _store = store;
    // Raised before the records go, so that a refresh still waiting for its reply finds a
    // different number and gives up.
    ++_session;
    removeRecords();
    _cached.reset();
    EventBus::instance().emit(isDeskTop() ? EventNames::logoutDesktop : EventNames::logout);
  });
}

QFuture<std::optional<UserInfo>> UserManager::refreshUserInfo() {
  if (!isLogin()) return QtFuture::makeReadyFuture(std::optional<UserInfo>());
  const UserInfo current = *userInfo();
  const quint64 session = _session;
  const UserTarn& tarn = current.userTarn;
  return NetWorkApiManager::checkUserInfo(tarn.n.value_or(QString()), tarn.nid.value_or(QString()), tarn.t.value_or(QString()))
      .then([this, session](const std::vector<UserEdu>& edus) -> std::optional<UserInfo> {
        // A sign-out during the request changed _session; going on would write the old user's
        // records back.
        if (session != _session || !_cached) return std::nullopt;
        // A reference into the cache, edited in place. logout() resets _cached, so info must not
        // be used after that call.
        UserInfo& info = *_cached;
        info.userEdus = edus;
        const std::optional<QString> selectedId = info.selectUserEdu ? info.selectUserEdu->id : std::nullopt;
        bool matched = false;
        // There is no early exit, so if several entries share the selected id, the last one is
        // taken.
        for (const UserEdu& edu : edus) {
          if (edu.id == selectedId) {
            info.selectUserEdu = edu;
            matched = true;
          }
        }
        // The chosen identity is no longer offered: with "7" selected and "3" and "5" returned,
        // nothing matches and the user is signed out.
        if (!matched) {
          Toast::show(QStringLiteral("请重新登录"));
          logout();
          return std::nullopt;
        }
        storeEduUserInfo(info);
        return _cached;
      });
}

QFuture<std::optional<UserInfo>> UserManager::updateTeacherInfo() {
  if (!isLogin()) return QtFuture::makeReadyFuture(std::optional<UserInfo>());
  // Copied, because userInfo() returns a temporary that ends with this statement.
  const UserTarn tarn = userInfo()->userTarn;
  const quint64 session = _session;
  return NetWorkApiManager::getUserList(tarn.n.value_or(QString()), tarn.nid.value_or(QString()), tarn.t.value_or(QString()))
      .then([this, session](const UserList& list) -> std::optional<UserInfo> {
        if (session != _session || !_cached) return std::nullopt;
        // Only the teacher list decides here; a reply with students but no teachers still signs
        // the user out.
        if (list.teacherList.empty()) {
          Toast::show(QStringLiteral("用户身份已失效"));
          logout();
          return std::nullopt;
        }
        UserInfo& info = *_cached;
        info.userEdus = list.studentList;
        info.userEdus.insert(info.userEdus.end(), list.teacherList.begin(), list.teacherList.end());
        storeEduUserInfo(info);
        return _cached;
      });
}

QFuture<void> UserManager::resetPassword() {
  return LoginChannel::password().then([this](const Json& reply) {
    if (reply.is_null()) return;
    logout();
    Toast::show(QStringLiteral("密码修改成功，请重新登录"));
  });
}

}  // namespace kelvo
