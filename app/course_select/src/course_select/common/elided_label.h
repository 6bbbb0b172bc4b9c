// One line of text cut with an ellipsis at the last character that fits.
#pragma once

#include <QLabel>

namespace kelvo::course_select {

class ElidedLabel : public QLabel {
  Q_OBJECT
public:
  explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

  void setFullText(const QString& text);
  const QString& fullText() const { return _fullText; }
  // What the label shows at its current width.
  QString shownText() const { return text(); }

  // As wide as the whole text, and able to shrink to nothing.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void elide();

  QString _fullText;
};

}  // namespace kelvo::course_select
