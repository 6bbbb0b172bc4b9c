// A popup box placed at a position relative to the window's edges and kept
// 10 pixels inside it, or centred; it rises into its place when shown.
#pragma once

#include <QColor>
#include <QMargins>
#include <QPointF>
#include <QWidget>
#include <limits>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace kelvo {

// Distances of the box from the window's edges (left, top, right, bottom).
struct RelativeRect {
  double left = 0, top = 0, right = 0, bottom = 0;
};

struct BoxShadow {
  QColor color = QColor(0, 0, 0, 40);
  QPointF offset;
  double blurRadius = 0;
};

struct BoxDecoration {
  BoxDecoration(QColor fill = Qt::white, QColor border = Qt::transparent, int cornerRadius = 0,
                std::vector<BoxShadow> boxShadows = {})
      : color(fill), borderColor(border), radius(cornerRadius), shadows(std::move(boxShadows)) {}

  QColor color;
  QColor borderColor;
  int radius;
  std::vector<BoxShadow> shadows;
};

// Bounds the box's size; the box's own width and height are kept inside them.
struct BoxConstraints {
  double minWidth = 0, maxWidth = std::numeric_limits<double>::infinity();
  double minHeight = 0, maxHeight = std::numeric_limits<double>::infinity();
};

struct CustomPositionOptions {
  double height = 100;
  double minHeight = 0;
  std::optional<RelativeRect> position;
  // Both apply only to a box of fixed height (minHeight 0).
  QMargins padding;
  std::optional<BoxConstraints> constraints;
};

class CustomPositionDialog : public QWidget {
  Q_OBJECT
public:
  using Options = CustomPositionOptions;
  CustomPositionDialog(QWidget* child, BoxDecoration decoration, double width, Options options = Options(),
                       QWidget* parent = nullptr);

  // The box's top-left corner in a window of `screen` size.
  static QPointF placement(QSizeF screen, double width, double height, const std::optional<RelativeRect>& position);
  // Where the box stands; while it comes in it is drawn a little lower.
  QRect boxGeometry() const;
  QRect shownBoxGeometry() const;
  // How far the entry animation has come: 0 when shown, 1 once it has ended.
  double entryProgress() const { return _entry; }

  static constexpr double margin = 10;
  static constexpr int entryMs = 100;
  static constexpr int entryRise = 12;

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void placeChild();

  QWidget* _child;
  BoxDecoration _decoration;
  double _width;
  Options _options;
  QVariantAnimation* _entryAnimation;
  double _entry = 0;
};

}  // namespace kelvo
