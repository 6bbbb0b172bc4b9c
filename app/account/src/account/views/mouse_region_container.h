// The card frame of the identity choice: a box whose background follows the
// mouse (normal, hover, pressed) and whose child stands centred on it.
#pragma once

#include <QWidget>
#include <functional>

namespace kelvo::account {

struct CardImages {
  QString normal, hover, selected;
};

class MouseRegionContainer : public QWidget {
  Q_OBJECT
public:
  MouseRegionContainer(int width, QWidget* child, CardImages images, std::function<void()> onTap,
                       QWidget* parent = nullptr);

  QString currentImage() const { return _current; }
  int builds() const { return _builds; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void showImage(const QString& image);

  CardImages _images;
  QString _current;
  std::function<void()> _onTap;
  int _builds = 0;
};

// The colour that stands for a card background image in this build.
QColor cardBackground(const QString& image);

}  // namespace kelvo::account
