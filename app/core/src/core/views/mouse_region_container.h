// Rebuilds its content through a builder whenever the pointer comes over it or
// leaves it; the content gets the clicks, the container only watches the pointer.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace kelvo {

enum class MouseState { normal, hover };

class MouseRegionContainer2 : public QWidget {
  Q_OBJECT
public:
  using Builder = std::function<QWidget*(QWidget* parent, MouseState state)>;
  explicit MouseRegionContainer2(Builder builder, QWidget* parent = nullptr);

  MouseState state() const { return _state; }
  // Builds the content again for the current state, after what it shows changed.
  void refresh() { build(); }
  int builds() const { return _builds; }

protected:
  void enterEvent(QEnterEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void setState(MouseState state);
  void build();

  Builder _builder;
  MouseState _state = MouseState::normal;
  QPointer<QWidget> _content;  // a child, replaced on every build
  int _builds = 0;
};

}  // namespace kelvo
