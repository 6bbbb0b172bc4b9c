// The save-file dialog of the lesson-video downloads, with the file name
// suggested in the downloads folder.
#pragma once

#include <QFuture>
#include <QString>
#include <optional>

namespace kelvo::course_select {

// The path chosen, or nothing when the dialog was cancelled. The dialog is
// window-modal and does not block the event loop.
QFuture<std::optional<QString>> chooseSaveFile(const QString& suggestedPath);

}  // namespace kelvo::course_select
