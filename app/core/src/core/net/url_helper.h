// The base address of the education backend (a setting) and its endpoints.
#pragma once

#include <QFuture>
#include <QString>
#include <QUrl>

namespace kelvo {

enum class UrlType {
  checkUser, getUserList, getCourseList, getPushUrL, upFlowStatus, userReport, getCourseTimeList,
  courseList, vodCourseList, devicePlayNew, vodDevicePlay, getVodUrl
};

class UrlHelper {
public:
  static QString baseUrl();
  // Sets the base address to the production endpoint.
  static QFuture<void> resetBaseURL();
  static QString path(UrlType type);
  static QString url(UrlType type) { return baseUrl() + path(type); }
  // The production endpoint: setting "network/baseUrl".
  static QString productionBaseUrl();
  // The test endpoint shown on the debug page: setting "network/testBaseUrl".
  static QString testBaseUrl();
  // True for an https address of the backend's own origin.
  static bool isBackendOrigin(const QUrl& url);

private:
  static QString& current();
};

}  // namespace kelvo
