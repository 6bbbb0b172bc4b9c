// The user centre's settings: base address, the key of the parameter packing,
// the signing salt and the client tag. Keys and salt are settings with the
// shipped values as defaults, read at each use and never logged.
#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo::account {

class UserCentreSettings {
public:
  // HTTPS base address without path; requests go to its "/api.php".
  static QString baseAddress();
  // The 8 ASCII bytes that are both DES key and IV.
  static QByteArray desKey();
  static QString signingSalt();
  static QString clientTag() { return QStringLiteral("pcw_eduDabri"); }
  // The user centre's web pages (registration, password recovery).
  static QString registrationPage();
  static QString passwordRecoveryPage();
  // The product site's agreement pages linked under the form.
  static QString licencePage();
  static QString privacyPage();

  static constexpr const char* baseAddressKey = "userCentre/baseUrl";
  static constexpr const char* desKeyKey = "userCentre/desKey";
  static constexpr const char* signingSaltKey = "userCentre/signSalt";
  static constexpr const char* productSiteKey = "config/productSite";
};

}  // namespace kelvo::account
