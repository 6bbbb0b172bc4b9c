// The feedback service's settings: its base address and, per mobile platform,
// the channel id and signing key of the form. Settings with the shipped values
// as defaults; the keys are never logged.
#pragma once

#include <QString>

namespace kelvo::account {

class FeedbackSettings {
public:
  static QString baseAddress();
  // Empty texts on platforms other than iOS and Android.
  static QString channelId();
  static QString signingKey();
  // The application's page in the iOS App Store.
  static QString appStorePage();
  // The base address of the agreement pages.
  static QString agreementSite();
};

}  // namespace kelvo::account
