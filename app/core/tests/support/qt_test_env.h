// Process set-up for the application's tests: one QApplication, private
// folders under a temporary home, and waits that spin the event loop.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFuture>
#include <QString>
#include <functional>
#include <ostream>

namespace kelvo::testing {

// Makes the QApplication on first use (offscreen unless set otherwise) with
// XDG folders in a temporary directory, and returns that directory.
QString ensureApp();
// Empties the temporary folders and resets the process-wide stores.
void resetAppState();

// Processes events until `condition` holds; false when the deadline passes.
bool spinUntil(const std::function<bool()>& condition, int deadlineMs = 30000);

template<class T>
bool waitFor(const QFuture<T>& future, int deadlineMs = 30000) {
  return spinUntil([&] { return future.isFinished(); }, deadlineMs);
}

}  // namespace kelvo::testing

// Readable QString values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
