/*
 * Builds a fixed-size help dialog from a table of text lines and shows it through the navigator.
 * The constructor and lines() read the same table, so the shown text and the returned list cannot
 * differ. Outside attempts to pop the dialog are refused by the rule set in open; the close button
 * pops it directly.
 */
#include "classroom_ui/share/room_no_window_dialog.h"

#include "classroom_ui/assets/room_assets.h"
#include "classroom_ui/assets/room_images.h"
#include "core/views/navigator.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelvo::classroom_ui {

namespace {

constexpr QSize dialogSize(544, 448);
constexpr int headerHeight = 56;
constexpr int textWidth = 496;

// The flags choose the look: a heading is bold, larger and not wrapped, and an indented line is
// moved 24 pixels to the right.
struct HelpLine {
  const char* text;
  bool heading;
  bool indented;
};

const HelpLine helpLines[] = {
    {"1、确认电脑是否授权KelvoAPP进行屏幕录制？", true, false},
    {"操作路径：mac >系统偏好设置 >安全性与隐私 >屏幕录制，如果没有权限，先完成授权", false, false},
    {"2、已授权，还是捕获不到窗口？", true, false},
    {"(1) 捕获不到所有的窗口？重新授权试试", false, false},
    {"(2) 捕获不到个别应用窗口？", false, false},
    {"第一步：关闭应用，重新打开", false, true},
    {"第二步：关闭助手选择窗口的弹框，再次打开弹框", false, true},
    {"第三步：上述步骤后还是捕获不到，就请重启助手", false, true},
};

}  // namespace

QStringList RoomNoWindowDialog::lines() {
  QStringList texts;
  // The table holds plain char literals, so they are decoded as UTF-8 explicitly.
  for (const HelpLine& line : helpLines) texts << QString::fromUtf8(line.text);
  return texts;
}

RoomNoWindowDialog::RoomNoWindowDialog(QWidget* parent) : QWidget(parent), _close(new QPushButton(this)) {
  setFixedSize(dialogSize);
  auto* title = new QLabel(QStringLiteral("找不到窗口？"), this);
  title->setStyleSheet(QStringLiteral("color: #333333; font-size: 16px; font-weight: bold;"));
  title->setGeometry(24, 0, width() - 80, headerHeight);

  _close->setIcon(roomIcon(assets::commonCloseBlack, 16));
  _close->setIconSize(QSize(16, 16));
  _close->setFlat(true);
  _close->setFocusPolicy(Qt::NoFocus);
  _close->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
  auto* opacity = new QGraphicsOpacityEffect(_close);
  opacity->setOpacity(0.65);
  _close->setGraphicsEffect(opacity);
  // Leaves 24 pixels at the right and centres the button in the header: x is 544 - 24 - 20 = 500,
  // y is (56 - 20) / 2 = 18.
  _close->setGeometry(width() - 24 - 20, (headerHeight - 20) / 2, 20, 20);
  connect(_close, &QPushButton::clicked, this, [this] { navigatorPop(this); });

  auto* scroll = new QScrollArea(this);
  // The view is 448 - 56 - 8 = 384 high and the block below is 400, so the text scrolls by 16
  // pixels.
  scroll->setGeometry(0, headerHeight, width(), height() - headerHeight - 8);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* block = new QWidget;
  block->setFixedSize(width() - 16, 400);
  block->setStyleSheet(QStringLiteral("background: white;"));
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(24, 8, 0, 0);
  column->setSpacing(12);
  for (const HelpLine& line : helpLines) {
    auto* label = new QLabel(QString::fromUtf8(line.text), block);
    label->setStyleSheet(QStringLiteral("color: #333333; font-size: %1px; font-weight: %2; margin-left: %3px;")
                             .arg(line.heading ? 16 : 14)
                             .arg(line.heading ? QStringLiteral("bold") : QStringLiteral("normal"))
                             .arg(line.indented ? 24 : 0));
    label->setWordWrap(!line.heading);
    // With the left margin of 24 a label ends at 520 at most, inside the block's 528.
    label->setMaximumWidth(textWidth);
    column->addWidget(label);
  }
  column->addStretch(1);
  // The scroll area takes ownership of the block, which is why it was created without a parent.
  scroll->setWidget(block);
}

QPointer<RoomNoWindowDialog> RoomNoWindowDialog::open(QWidget* context) {
  Navigator* navigator = Navigator::of(context);
  // Without a navigator nothing is created and the caller gets a null pointer.
  if (!navigator) return {};
  auto* dialog = new RoomNoWindowDialog;
  navigator->showDialog(dialog, false);
  navigator->setWillPop(dialog, [] { return false; });
  return dialog;
}

void RoomNoWindowDialog::paintEvent(QPaintEvent*) {
  // The white rounded card is drawn by hand, as the widget sets no background of its own.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(rect()), 8, 8);
}

}  // namespace kelvo::classroom_ui
