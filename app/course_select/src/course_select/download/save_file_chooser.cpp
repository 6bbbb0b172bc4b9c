/*
 * Opens a save dialog without blocking and returns a future that is fulfilled when the dialog
 * finishes.
 */
#include "course_select/download/save_file_chooser.h"

#include "core/services/futures.h"

#include <QApplication>
#include <QFileDialog>

namespace kelvo::course_select {

QFuture<std::optional<QString>> chooseSaveFile(const QString& suggestedPath) {
  // Shared with the handler below, so the promise outlives this function.
  auto promise = startedPromise<std::optional<QString>>();
  auto* dialog = new QFileDialog(QApplication::activeWindow());
  dialog->setObjectName(QStringLiteral("downloadSaveDialog"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->selectFile(suggestedPath);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // finished is sent for accepting and rejecting alike, so a cancelled dialog also answers and the
  // waiting request can free its slot.
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, promise](int result) {
    const QStringList chosen = dialog->selectedFiles();
    if (result == QDialog::Accepted && !chosen.isEmpty() && !chosen.front().isEmpty()) {
      fulfil(*promise, std::optional<QString>(chosen.front()));
    } else {
      fulfil(*promise, std::optional<QString>());
    }
  });
  dialog->open();
  return promise->future();
}

}  // namespace kelvo::course_select
