// Rebuilds its content through a builder whenever the pointer enters, moves
// over or leaves it.
#pragma once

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
  void refresh() { rebuild(_state); }
  int builds() const { return _builds; }

protected:
  void enterEvent(QEnterEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void rebuild(MouseState state);

  Builder _builder;
  MouseState _state = MouseState::normal;
  QWidget* _content = nullptr;  // a child, replaced on every rebuild
  int _builds = 0;
};

}  // namespace kelvo
