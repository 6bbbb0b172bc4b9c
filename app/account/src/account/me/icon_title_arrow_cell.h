// A row of the me tab: icon, title and an arrow; a tap acts by the row's kind.
#pragma once

#include "core/models/local_model.h"

#include <QWidget>

namespace kelvo::account {

class IconTitleArrowCell : public QWidget {
  Q_OBJECT
public:
  explicit IconTitleArrowCell(LocalModel model, QWidget* parent = nullptr);

  const LocalModel& model() const { return _model; }
  void tap();

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  LocalModel _model;
};

}  // namespace kelvo::account
