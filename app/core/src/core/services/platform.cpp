/*
 * Answers which platform the application behaves as, and derives the layout checks from that
 * answer. Platform::kind() takes the first source that has a value: the override set in code, then
 * the environment variable, then the platform compiled for. Product builds ignore the first two.
 */
#include "core/services/platform.h"

#include <QtGlobal>

namespace kelvo {

namespace {

std::optional<PlatformKind> overriddenKind;

PlatformKind detectedKind() {
#if defined(Q_OS_WIN)
  return PlatformKind::windows;
#elif defined(Q_OS_MACOS)
  return PlatformKind::macos;
#elif defined(Q_OS_ANDROID)
  return PlatformKind::android;
#elif defined(Q_OS_IOS)
  return PlatformKind::ios;
#else
  return PlatformKind::linux;
#endif
}

std::optional<PlatformKind> kindFromEnvironment() {
  if (Platform::isProductEnv()) return std::nullopt;
  // Trimmed and lower-cased, so " iOS " selects ios; a desktop name or other text leaves detection
  // in charge.
  const QByteArray value = qgetenv(Platform::overrideVariable).trimmed().toLower();
  if (value == "android") return PlatformKind::android;
  if (value == "ios") return PlatformKind::ios;
  return std::nullopt;
}

}  // namespace

PlatformKind Platform::kind() {
  if (overriddenKind) return *overriddenKind;
  // Evaluated at the first call that finds no override; later changes to the variable have no
  // effect in this process.
  static const std::optional<PlatformKind> fromEnvironment = kindFromEnvironment();
  return fromEnvironment.value_or(detectedKind());
}

QString Platform::operatingSystemName() {
  switch (kind()) {
    case PlatformKind::windows: return QStringLiteral("windows");
    case PlatformKind::macos: return QStringLiteral("macos");
    case PlatformKind::linux: return QStringLiteral("linux");
    case PlatformKind::android: return QStringLiteral("android");
    case PlatformKind::ios: return QStringLiteral("ios");
  }
  return QStringLiteral("linux");
}

bool Platform::isProductEnv() {
#ifdef KELVO_PRODUCT_BUILD
  return true;
#else
  return false;
#endif
}

void Platform::setOverride(std::optional<PlatformKind> kind) {
  overriddenKind = Platform::isProductEnv() ? std::nullopt : kind;
}

bool isDeskTop() {
  const PlatformKind k = Platform::kind();
  return k == PlatformKind::windows || k == PlatformKind::macos || k == PlatformKind::linux;
}

bool isAndroidPad(QSizeF size) {
  // The shorter side is compared, so turning the device does not change the answer: 800 x 600
  // passes, 1000 x 550 does not.
  return Platform::kind() == PlatformKind::android && qMin(size.width(), size.height()) > 550;
}

bool isiPad(QSizeF size) {
  if (Platform::kind() != PlatformKind::ios || size.height() <= 0) return false;
  const double ratio = size.width() / size.height();
  // Covers both orientations: 768 x 1024 gives 0.75 and 1024 x 768 gives 1.33, while a 390 x 844
  // screen gives 0.46 and fails.
  return ratio >= 0.65 && ratio < 1.53;
}

}  // namespace kelvo
