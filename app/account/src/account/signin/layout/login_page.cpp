/*
 * Places the sign-in form on a gradient background with a logo and passes a successful sign-in on
 * to the owner. The form reports three account values, and this page adds itself as the context
 * argument before calling the owner's callback.
 */
#include "account/signin/layout/login_page.h"

#include "core/services/utils.h"
#include "account/signin/login_desktop_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace kelvo::account::layout {

LoginPage::LoginPage(OnLogin onLogin, LoginPagePlatform, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loginPage"));
  Utils::instance().init(this);
  QPointer<LoginPage> self(this);
  _form = new LoginDesktopPage(
      [self, onLogin](const QString& n, const QString& t, const QString& nid) {
        // The guarded pointer covers a page that is already gone, and an empty callback is
        // tolerated.
        if (self && onLogin) onLogin(self, n, t, nid);
      },
      this);

  auto* logo = new QLabel(QStringLiteral("Kelvo"), this);
  logo->setObjectName(QStringLiteral("logo"));
  logo->setFixedSize(192, 40);
  logo->setStyleSheet(QStringLiteral("color: white; font-size: 28px; font-weight: 600;"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(40, 30, 120, 30);
  layout->addWidget(logo, 0, Qt::AlignLeft | Qt::AlignTop);
  auto* row = new QHBoxLayout;
  // The stretch takes the spare width and pushes the form against the 120 pixel right margin.
  row->addStretch();
  row->addWidget(_form, 0, Qt::AlignVCenter);
  layout->addLayout(row, 1);
}

void LoginPage::paintEvent(QPaintEvent*) {
  // The background picture of the product is not in this build: a gradient
  // of the same blues stands for it.
  QPainter painter(this);
  // Running from corner to corner of the current rect, the gradient follows each resize.
  QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
  gradient.setColorAt(0, QColor(0x1B, 0x4F, 0xD8));
  gradient.setColorAt(1, QColor(0x3E, 0x9B, 0xFF));
  painter.fillRect(rect(), gradient);
}

}  // namespace kelvo::account::layout
