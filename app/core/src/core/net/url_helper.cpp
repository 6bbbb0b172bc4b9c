/*
 * Resolves the backend's base address from the preferences on first use and holds it in one
 * process-wide string. Endpoint addresses are built on that string, and the origin check compares
 * against it too. A changed preference therefore takes effect only after a reset.
 */
#include "core/net/url_helper.h"

#include "core/services/futures.h"
#include "core/services/preferences.h"

namespace kelvo {

QString UrlHelper::productionBaseUrl() {
  return Preferences::instance().stringOr(QStringLiteral("network/baseUrl"), QStringLiteral("https://edu.kelvo.app/api"));
}

QString UrlHelper::testBaseUrl() {
  return Preferences::instance().stringOr(QStringLiteral("network/testBaseUrl"),
                                          QStringLiteral("https://edu-test.kelvo.app/api"));
}

QString& UrlHelper::current() {
  static QString base;
  return base;
}

QString UrlHelper::baseUrl() {
  // An empty string means not resolved yet.
  if (current().isEmpty()) current() = productionBaseUrl();
  return current();
}

QFuture<void> UrlHelper::resetBaseURL() {
  // The address changes inside the continuation, so wait for the returned future before building
  // addresses that need the new base.
  return nextTurn().then([] { current() = productionBaseUrl(); });
}

QString UrlHelper::path(UrlType type) {
  switch (type) {
    case UrlType::checkUser: return QStringLiteral("/User/checkUser");
    case UrlType::getUserList: return QStringLiteral("/User/getUserList");
    case UrlType::getCourseList: return QStringLiteral("/Teacher/getCourseList");
    case UrlType::getPushUrL: return QStringLiteral("/Teacher/getPushUrL");
    case UrlType::upFlowStatus: return QStringLiteral("/Teacher/upFlowStatus");
    case UrlType::userReport: return QStringLiteral("/Student/heartBeat");
    case UrlType::getCourseTimeList: return QStringLiteral("/CourseiSession/getList");
    case UrlType::courseList: return QStringLiteral("/CourseiSession/getCourseList");
    case UrlType::vodCourseList: return QStringLiteral("/CourseiSession/getCourseNvodList");
    case UrlType::devicePlayNew: return QStringLiteral("/Device/playNew");
    case UrlType::vodDevicePlay: return QStringLiteral("/Device/getNvodUrl");
    // Shares its path with vodDevicePlay, so the path alone does not tell the two types apart.
    case UrlType::getVodUrl: return QStringLiteral("/Device/getNvodUrl");
  }
  return {};
}

bool UrlHelper::isBackendOrigin(const QUrl& url) {
  const QUrl base(baseUrl());
  // Scheme, host and port must all agree, and a base that is not https matches nothing. A missing
  // port counts as 443: no port and :443 are equal, while :8443 differs. The path plays no part.
  return url.scheme() == QLatin1String("https") && base.scheme() == QLatin1String("https") &&
         url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && url.port(443) == base.port(443);
}

}  // namespace kelvo
