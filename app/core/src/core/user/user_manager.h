// The signed-in user: three enciphered records in the preferences store, the
// cached user, sign-in and sign-out events.
#pragma once

#include "core/models/user_models.h"

#include <QFuture>
#include <memory>
#include <optional>

namespace kelvo {

class Preferences;
class UserRecordCipher;

namespace UserStoreKeys {
inline const QString userTarn = QStringLiteral("userTarnStoreKey");
inline const QString userEdus = QStringLiteral("userEdusStoreKey");
inline const QString selectUserEdu = QStringLiteral("selectUserEduStoreKey");
}  // namespace UserStoreKeys

class UserManager {
public:
  static UserManager& instance();

  QFuture<void> initialize();
  // The cached user, else the stored one (then cached). A stored record that
  // cannot be read counts as signed out and the records are removed.
  std::optional<UserInfo> userInfo();
  bool isLogin();

  void storeUserInfo(const UserInfo& info);
  void storeEduUserInfo(const UserInfo& info);
  // Desktop: the account given; elsewhere the native login channel's account.
  QFuture<UserInfo> login(std::optional<UserTarn> user = std::nullopt);
  QFuture<void> logout();
  QFuture<std::optional<UserInfo>> refreshUserInfo();
  QFuture<std::optional<UserInfo>> updateTeacherInfo();
  QFuture<void> resetPassword();

  // Forgets the cache and the store handle (tests start a new "process").
  void resetForTesting();

  static constexpr const char* cipherKeySetting = "userStore/cipherKey";

private:
  UserManager() = default;
  std::optional<UserInfo> readStored();
  void removeRecords();
  void writeRecord(const QString& key, const Json& json);
  const UserRecordCipher& cipher();

  Preferences* _store = nullptr;
  std::optional<UserInfo> _cached;
  std::shared_ptr<UserRecordCipher> _cipher;
  // Bumped by every sign-out, so that an operation resumed after one stores nothing.
  quint64 _session = 0;
};

}  // namespace kelvo
