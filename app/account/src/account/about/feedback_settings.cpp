/*
 * Looks up each setting in the preferences under its own key and hands over the shipped text as
 * the fallback. Nothing is cached here, so each call asks the preferences again.
 */
#include "account/about/feedback_settings.h"

#include "core/services/platform.h"
#include "core/services/preferences.h"

namespace kelvo::account {

namespace {

QString setting(const char* key, const char* shipped) {
  return Preferences::instance().stringOr(QLatin1String(key), QLatin1String(shipped));
}

}  // namespace

QString FeedbackSettings::baseAddress() { return setting("feedback/baseUrl", "https://feedback.kelvo.app"); }

// Must choose by platform just as signingKey() does, because feedbackSignature joins the two
// values. A new platform needs a case in both.
QString FeedbackSettings::channelId() {
  switch (Platform::kind()) {
    case PlatformKind::ios: return setting("feedback/iosChannelId", "3f9a0c7e12b45d68");
    case PlatformKind::android: return setting("feedback/androidChannelId", "8b21e4d09c7f3a56");
    default: return {};
  }
}

QString FeedbackSettings::signingKey() {
  switch (Platform::kind()) {
    case PlatformKind::ios: return setting("feedback/iosSigningKey", "5C1E9A3B-7D24-4F60-8B1A-2E9D4C7F0A36");
    case PlatformKind::android: return setting("feedback/androidSigningKey", "A7F03D52-1B8E-4C96-9E2D-6F41B0C8D753");
    // No preference is read here, so a stored value has no effect on other platforms.
    default: return {};
  }
}

QString FeedbackSettings::appStorePage() {
  return setting("config/appStorePage", "https://apps.apple.com/app/id1600000000");
}

QString FeedbackSettings::agreementSite() { return setting("config/agreementSite", "https://www.kelvo.app"); }

}  // namespace kelvo::account
