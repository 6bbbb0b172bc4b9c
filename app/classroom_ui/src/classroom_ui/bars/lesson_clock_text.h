// The top bar's clock label: the lesson state, the time it has been live and
// the number of people in the room.
#pragma once

#include <QString>
#include <chrono>

namespace kelvo::classroom_ui {

// "HH:MM:SS" with at least two digits of hours.
QString elapsedText(std::chrono::seconds elapsed);
// The state, two spaces, the time; on the desktop " 丨 " and the count with
// "人", on mobile four spaces and the count with "人".
QString lessonClockLabel(const QString& state, std::chrono::seconds elapsed, int people, bool desktop);

}  // namespace kelvo::classroom_ui
