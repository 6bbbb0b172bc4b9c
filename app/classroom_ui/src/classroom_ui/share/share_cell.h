// One screen or window in the share picker: its live thumbnail in a 140x84
// box, scaled to its shape, and its label; highlighted while hovered or selected.
#pragma once

#include "classroom/models/share_item_model.h"

#include <QWidget>
#include <functional>

namespace toolkit::app {
class TextureView;
}

namespace kelvo::classroom_ui {

class ShareCell : public QWidget {
  Q_OBJECT
public:
  struct Handlers {
    std::function<void(int position)> entered;
    std::function<void()> left;
    std::function<void(int position)> clicked;
  };

  ShareCell(int position, const classroom::ShareItemModel& item, Handlers handlers, QWidget* parent = nullptr);

  int position() const { return _position; }
  const classroom::ShareItemModel& item() const { return _item; }
  QString label() const;
  toolkit::app::TextureView* thumbnail() const { return _thumbnail; }
  void setHighlighted(bool highlighted);
  bool highlighted() const { return _highlighted; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  int _position;
  classroom::ShareItemModel _item;
  Handlers _handlers;
  toolkit::app::TextureView* _thumbnail;
  bool _highlighted = false;
};

}  // namespace kelvo::classroom_ui
