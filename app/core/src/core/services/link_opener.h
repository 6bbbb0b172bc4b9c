// Opening a web address in the system's browser or a folder in its file
// manager: the one way every page does it. When nothing opens, the user reads a
// toast and the log names the address in its log form.
#pragma once

#include <QFuture>
#include <QString>
#include <QUrl>
#include <functional>

namespace kelvo {

// Opens http and https addresses; anything else, or an opener that refuses,
// fails with "Could not launch " and the address's log form.
QFuture<void> openUrl(const QString& address);
// Opens an existing local folder; fails like openUrl otherwise.
QFuture<void> openFolder(const QString& path);

// Replaces the system's opener (tests); an empty one restores it.
void setSystemOpener(std::function<bool(const QUrl&)> opener);

}  // namespace kelvo
