/*
 * Draws a bar of fixed size and places its parts once, in the constructor: icon, shortened
 * nickname and fixed text from the left, buttons from the right. An empty callback means that its
 * button is not created, and the bar is narrower to match. Clicks are only passed on to the
 * callbacks; showing, moving and deleting the bar is left to its owner.
 */
#include "classroom_ui/content/room_screen_sharing_alert.h"

#include "classroom_ui/assets/room_assets.h"
#include "classroom_ui/assets/room_images.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace kelvo::classroom_ui {

namespace {

constexpr int barHeight = 36;
constexpr int buttonWidth = 50;
constexpr int buttonHeight = 24;

QPushButton* outlinedButton(const QString& text, const QString& color, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setFixedSize(buttonWidth, buttonHeight);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 4px; "
                                       "background: transparent; font-size: 12px; }")
                            .arg(color));
  return button;
}

}  // namespace

// The 60 for switching is one button of 50 and the gap of 10 beside it.
int RoomScreenSharingAlert::barWidth(bool stop, bool switchSource) { return (stop ? 284 : 224) + (switchSource ? 60 : 0); }

RoomScreenSharingAlert::RoomScreenSharingAlert(const QString& nickname, std::function<void()> stop,
                                               std::function<void()> switchSource, QWidget* parent)
    : QWidget(parent), _nickname(nickname) {
  setFixedSize(barWidth(bool(stop), bool(switchSource)), barHeight);
  auto* icon = new QLabel(this);
  icon->setPixmap(roomImage(assets::screenShare, 20));
  icon->setGeometry(12, (barHeight - 20) / 2, 20, 20);

  auto* name = new QLabel(this);
  QFont nameFont = name->font();
  nameFont.setPixelSize(14);
  name->setFont(nameFont);
  name->setStyleSheet(QStringLiteral("color: white;"));
  // The opening quote is shortened together with the nickname, while the closing quote belongs to
  // the next label and so survives the cut.
  name->setText(QFontMetrics(nameFont).elidedText(QStringLiteral("\"") + nickname, Qt::ElideRight, 70));
  name->adjustSize();
  name->setGeometry(12 + 20 + 6, 0, std::min(70, name->width()), barHeight);

  auto* sharing = new QLabel(QStringLiteral("\" 正在共享文件"), this);
  sharing->setFont(nameFont);
  sharing->setStyleSheet(QStringLiteral("color: white;"));
  sharing->adjustSize();
  // QRect::right() is the last pixel inside the rectangle, so 1 more puts the text directly after
  // the name.
  sharing->setGeometry(name->geometry().right() + 1, 0, sharing->width(), barHeight);

  const int buttonTop = (barHeight - buttonHeight) / 2;
  if (switchSource) {
    _switch = outlinedButton(QStringLiteral("切换"), QStringLiteral("#3d7eff"), this);
    _switch->move(width() - 10 - buttonWidth, buttonTop);
    connect(_switch, &QPushButton::clicked, this, [switchSource = std::move(switchSource)] { switchSource(); });
  }
  if (stop) {
    _stop = outlinedButton(QStringLiteral("结束"), QStringLiteral("#f53f3f"), this);
    // Depends on _switch being set already. With both buttons the bar is 344 wide and this one
    // starts at 224, ending 10 before the switch button at 284; alone, in a bar of 284, it also
    // starts at 224.
    _stop->move(width() - (_switch ? 70 : 10) - buttonWidth, buttonTop);
    connect(_stop, &QPushButton::clicked, this, [stop = std::move(stop)] { stop(); });
  }
}

void RoomScreenSharingAlert::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x2b, 0x2b, 0x2b, 235));
  p.drawRoundedRect(QRectF(rect()), 6, 6);
}

}  // namespace kelvo::classroom_ui
