// The bars' controls: an item with an icon above a label, and the narrow arrow
// that opens a device menu. Neither takes the keyboard focus, so that the
// space key stays with the page.
#pragma once

#include <QAbstractButton>
#include <QString>

namespace kelvo::classroom_ui {

class BarItem : public QAbstractButton {
  Q_OBJECT
public:
  // 72 wide, as high as the bar: a 32x32 icon above a label of `labelSize`.
  BarItem(int height, int labelSize, QWidget* parent = nullptr);

  void setLook(const QString& icon, const QString& label, const QString& toolTip = {});
  QString icon() const { return _icon; }
  QString label() const { return text(); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString _icon;
  int _labelSize;
};

class ArrowButton : public QAbstractButton {
  Q_OBJECT
public:
  // 16x64 with the up arrow; highlighted while its menu is open.
  explicit ArrowButton(QWidget* parent = nullptr);
  void setHighlighted(bool highlighted);
  bool highlighted() const { return _highlighted; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool _highlighted = false;
};

}  // namespace kelvo::classroom_ui
