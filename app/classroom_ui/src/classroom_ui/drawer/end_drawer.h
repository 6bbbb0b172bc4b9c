// A drawer that slides over the page from its right-hand edge: its content in
// a white box with rounded corners over a dimmed page; a tap on the dimmed
// part closes it.
#pragma once

#include <QWidget>

namespace kelvo::classroom_ui {

class EndDrawer : public QWidget {
  Q_OBJECT
public:
  explicit EndDrawer(QWidget* parent = nullptr);

  // Takes `content` as a child; the drawer is as wide as the content.
  void setContent(QWidget* content);
  void open();
  void close();
  bool isOpen() const { return isVisible(); }
  QWidget* content() const { return _content; }
  // The white box, in the drawer's coordinates.
  QRect panelRect() const;

  static constexpr int cornerRadius = 16;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  QWidget* _content = nullptr;
};

}  // namespace kelvo::classroom_ui
