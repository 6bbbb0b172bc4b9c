// The form in which a signalling frame may appear in a log line. Push and pull
// addresses carry signatures in their query strings: a room context shows them
// in their log form, and a merge task, which holds the push address in Base64,
// shows only its size (the task itself is logged, readably, where it is built).
// A long frame shows its start and its size, so that no frame floods the log.
#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo::classroom::signalling {

// Frames longer than this show only this many characters of their log form.
inline constexpr int maxLoggedCharacters = 1024;

QString frameLogForm(const QByteArray& frame);

}  // namespace kelvo::classroom::signalling
