// A row of the about page: title and arrow; a tap acts by the row's kind.
#pragma once

#include "core/models/local_model.h"

#include <QFuture>
#include <QWidget>

namespace kelvo::account {

class TitleArrowCell : public QWidget {
  Q_OBJECT
public:
  explicit TitleArrowCell(LocalModel model, QWidget* parent = nullptr);

  const LocalModel& model() const { return _model; }
  // Fails with "Could not launch …" when the App Store page cannot be opened.
  QFuture<void> tap();

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void openAgreement(const QString& path);

  LocalModel _model;
};

}  // namespace kelvo::account
