/*
 * Checks a target, hands it to the system or a replacement opener, and reports the outcome as a
 * future. Both kinds of target share one failure path, which logs, shows the toast and returns a
 * future that has already failed. Success completes in a later turn of the event loop, and means
 * only that the opener accepted the URL.
 */
#include "core/services/link_opener.h"

#include "core/log/log.h"
#include "core/net/address_log_form.h"
#include "core/services/futures.h"
#include "core/views/toast.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <stdexcept>

namespace kelvo {

namespace {

const QString tag = QStringLiteral("[LinkOpener]");

std::function<bool(const QUrl&)>& systemOpener() {
  static std::function<bool(const QUrl&)> opener;
  return opener;
}

bool openWithSystem(const QUrl& url) {
  const auto& opener = systemOpener();
  return opener ? opener(url) : QDesktopServices::openUrl(url);
}

QFuture<void> couldNotLaunch(const QUrl& url, const QString& toast) {
  const QString what = QStringLiteral("Could not launch ") + addressLogForm(url);
  logW(tag, what);
  Toast::show(toast);
  return failedFuture<void>(std::runtime_error(what.toStdString()));
}

}  // namespace

QFuture<void> openUrl(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  const bool web = url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
                   !url.host().isEmpty();
  // The check comes first, so an address such as mailto:someone or one without a host never
  // reaches the opener.
  if (!web || !openWithSystem(url)) return couldNotLaunch(url, QStringLiteral("无法打开链接"));
  return nextTurn();
}

QFuture<void> openFolder(const QString& path) {
  const QUrl url = QUrl::fromLocalFile(path);
  // A path to a regular file is refused here, before the system could open it in another program.
  if (path.isEmpty() || !QFileInfo(path).isDir() || !openWithSystem(url)) {
    return couldNotLaunch(url, QStringLiteral("无法打开目录"));
  }
  return nextTurn();
}

void setSystemOpener(std::function<bool(const QUrl&)> opener) { systemOpener() = std::move(opener); }

}  // namespace kelvo
