// The form in which an address may appear in a log line: scheme, host, port and
// path. Query strings and user information never do, because play, push and
// sign-in addresses carry signatures and credentials there.
#pragma once

#include <QString>
#include <QUrl>

namespace kelvo {

QString addressLogForm(const QUrl& address);
QString addressLogForm(const QString& address);

}  // namespace kelvo
