// A popup box placed at a position relative to the window's edges and kept
// 10 pixels inside it, or centred.
#pragma once

#include <QMargins>
#include <QWidget>
#include <optional>

namespace kelvo {

// Distances of the box from the window's edges (left, top, right, bottom).
struct RelativeRect {
  double left = 0, top = 0, right = 0, bottom = 0;
};

struct BoxDecoration {
  QColor color = Qt::white;
  QColor borderColor = Qt::transparent;
  int radius = 0;
};

struct CustomPositionOptions {
  double height = 100;
  double minHeight = 0;
  std::optional<RelativeRect> position;
  QMargins padding;
};

class CustomPositionDialog : public QWidget {
  Q_OBJECT
public:
  using Options = CustomPositionOptions;
  CustomPositionDialog(QWidget* child, BoxDecoration decoration, double width, Options options = Options(),
                       QWidget* parent = nullptr);

  // The box's top-left corner in a window of `screen` size.
  static QPointF placement(QSizeF screen, double width, double height, const std::optional<RelativeRect>& position);
  QRect boxGeometry() const;

  static constexpr double margin = 10;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  QWidget* _child;
  BoxDecoration _decoration;
  double _width;
  Options _options;
};

}  // namespace kelvo
