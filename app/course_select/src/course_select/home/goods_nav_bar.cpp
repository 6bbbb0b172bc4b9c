/*
 * Lays out the bar from left to right: logo and product name, a stretch, then refresh, the
 * identity's name, switching user and logging out. Refresh and logout call the functions given at
 * construction, while switching user is passed on as a signal. The constructor ends with rebuild,
 * which reads the selected identity's name from UserManager. The background and bottom line are
 * painted by hand.
 */
#include "course_select/home/goods_nav_bar.h"

#include "course_select/common/elided_label.h"
#include "core/user/user_manager.h"
#include "core/views/asset_icons.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace kelvo::course_select {

namespace {

QPushButton* actionButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  QFont font = button->font();
  font.setPixelSize(14);
  button->setFont(font);
  // The 6 px padding on each side is the 12 px added to the text width below; change both
  // together.
  button->setStyleSheet(QStringLiteral("QPushButton { color: #1677FF; border: none; padding: 0 6px; }"
                                       "QPushButton:hover { color: #4096FF; }"));
  // Wide enough for the text whatever the style makes of its size hint.
  button->setMinimumWidth(QFontMetrics(font).horizontalAdvance(text) + 12);
  return button;
}

}  // namespace

GoodsNavBar::GoodsNavBar(std::function<void()> onRefresh, std::function<void()> onLogout, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("GoodsNavBar"));
  setFixedHeight(60);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(24, 0, 24, 0);
  layout->setSpacing(8);

  auto* logo = new QLabel(this);
  logo->setObjectName(QStringLiteral("logo"));
  logo->setPixmap(AssetIcons::pixmap(QStringLiteral("assets/images/logo_text.jpg"), QSize(32, 32)));
  layout->addWidget(logo);
  auto* product = new QLabel(QStringLiteral("Kelvo"), this);
  product->setStyleSheet(QStringLiteral("color: #222222; font-size: 18px; font-weight: bold;"));
  layout->addWidget(product);
  // Takes up the spare width, which keeps everything added after it at the right edge.
  layout->addStretch(1);

  _refresh = actionButton(QStringLiteral("刷新"), this);
  _refresh->setObjectName(QStringLiteral("refreshButton"));
  _refresh->setIcon(AssetIcons::icon(QStringLiteral("assets/images/refresh.png")));
  _refresh->setIconSize(QSize(16, 16));
  // Adds 16 px for the icon and 6 px for the gap beside it: a text 28 px wide gives 28 + 12 = 40,
  // and 62 with the icon.
  _refresh->setMinimumWidth(_refresh->minimumWidth() + 16 + 6);
  connect(_refresh, &QPushButton::clicked, this, [onRefresh] {
    // Either function may be left empty; calling an empty std::function would throw.
    if (onRefresh) onRefresh();
  });
  layout->addWidget(_refresh);

  auto* separator = new QFrame(this);
  separator->setFrameShape(QFrame::VLine);
  separator->setFixedSize(1, 16);
  separator->setStyleSheet(QStringLiteral("background: #DCDFE6; border: none;"));
  layout->addWidget(separator);

  _name = new ElidedLabel(QString(), this);
  _name->setObjectName(QStringLiteral("identityName"));
  // A fixed width keeps the buttons in place whatever the length of the name.
  _name->setFixedWidth(nameWidth);
  _name->setStyleSheet(QStringLiteral("color: #333333; font-size: 14px;"));
  layout->addWidget(_name);

  _switchUser = actionButton(QStringLiteral("切换用户"), this);
  _switchUser->setObjectName(QStringLiteral("switchUserButton"));
  connect(_switchUser, &QPushButton::clicked, this, &GoodsNavBar::switchUserRequested);
  layout->addWidget(_switchUser);
  _logout = actionButton(QStringLiteral("退出"), this);
  _logout->setObjectName(QStringLiteral("logoutButton"));
  connect(_logout, &QPushButton::clicked, this, [onLogout] {
    if (onLogout) onLogout();
  });
  layout->addWidget(_logout);
  rebuild();
}

// The name is read only when this runs, so it must be called again after the identity changes.
// Without a user, a selected identity or a name, label and tooltip are emptied.
void GoodsNavBar::rebuild() {
  const std::optional<UserInfo> user = UserManager::instance().userInfo();
  const QString name = user && user->selectUserEdu ? user->selectUserEdu->name.value_or(QString()) : QString();
  _name->setFullText(name);
  // The tooltip carries the full name for when the label has to shorten it.
  _name->setToolTip(name);
}

void GoodsNavBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.setPen(QColor(0xEB, 0xED, 0xF0));
  // QRect's bottom is its last pixel row, so in a bar 60 px high the line lies at y = 59, inside
  // the widget.
  painter.drawLine(rect().bottomLeft(), rect().bottomRight());
}

}  // namespace kelvo::course_select
