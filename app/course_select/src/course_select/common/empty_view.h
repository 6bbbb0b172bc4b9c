// The empty view of the home's panes and dialogs: an image over one text, centred.
#pragma once

#include <QWidget>

class QLabel;

namespace kelvo::course_select {

class EmptyView : public QWidget {
  Q_OBJECT
public:
  explicit EmptyView(const QString& text, QWidget* parent = nullptr);
  QString text() const;

private:
  QLabel* _text;
};

}  // namespace kelvo::course_select
