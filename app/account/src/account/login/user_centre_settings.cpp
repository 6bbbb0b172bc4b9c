#include "account/login/user_centre_settings.h"

#include "core/log/log.h"
#include "core/services/preferences.h"

namespace kelvo::account {

namespace {

QString setting(const char* key, const char* shipped) {
  return Preferences::instance().stringOr(QLatin1String(key), QLatin1String(shipped));
}

QString productSite() { return setting(UserCentreSettings::productSiteKey, "https://www.kelvo.app"); }

}  // namespace

QString UserCentreSettings::baseAddress() { return setting(baseAddressKey, "https://passport.kelvo.app"); }

QByteArray UserCentreSettings::desKey() {
  const QByteArray key = setting(desKeyKey, "6f0d8e47").toLatin1();
  if (key.size() != 8) {
    // The user centre deciphers with its own copy of the key: a wrong length
    // cannot work, so the shipped key is the only sensible fallback.
    logE(QStringLiteral("UserCentre"), QStringLiteral("the configured DES key is not 8 bytes; using the shipped key"));
    return QByteArrayLiteral("6f0d8e47");
  }
  return key;
}

QString UserCentreSettings::signingSalt() { return setting(signingSaltKey, "c3e8a1f5"); }

QString UserCentreSettings::registrationPage() {
  return baseAddress() + QStringLiteral("/reg?src=") + clientTag();
}

QString UserCentreSettings::passwordRecoveryPage() { return baseAddress() + QStringLiteral("/findpwd/"); }

QString UserCentreSettings::licencePage() { return productSite() + QStringLiteral("/protocol.html"); }

QString UserCentreSettings::privacyPage() { return productSite() + QStringLiteral("/privacy.html"); }

}  // namespace kelvo::account
