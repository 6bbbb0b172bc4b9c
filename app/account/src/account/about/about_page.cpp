/*
 * Builds the whole page in the constructor, top to bottom, from an app bar, a logo, the version
 * label and one cell for each row read from the JSON resource. After that the page holds no logic
 * of its own, as each cell handles its own taps. The two accessors read back from the live
 * widgets, so no second copy of the rows is kept.
 */
#include "account/about/about_page.h"

#include "account/about/title_arrow_cell.h"
#include "account/me/local_rows.h"
#include "core/services/app_config.h"
#include "core/views/app_bar.h"
#include "core/views/asset_icons.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kelvo::account {

AboutPage::AboutPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("AboutPage"));
  setAutoFillBackground(true);
  setStyleSheet(QStringLiteral("#AboutPage { background: #F5F7FA; }"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(appConfigAppbar(this, QStringLiteral("关于")));
  auto* logo = new QLabel(this);
  logo->setAlignment(Qt::AlignCenter);
  logo->setContentsMargins(0, 32, 0, 8);
  logo->setPixmap(AssetIcons::pixmap(QStringLiteral("assets/images/about_logo.png"), QSize(80, 80)));
  layout->addWidget(logo);
  // The installed version is the build's own.
  _version = new QLabel(AppConfig::appVersion(), this);
  _version->setAlignment(Qt::AlignCenter);
  _version->setStyleSheet(QStringLiteral("color: #999999; font-size: 14px; padding-bottom: 24px;"));
  layout->addWidget(_version);
  for (const LocalModel& row : readLocalRows(QStringLiteral(":/assets/json/about.json"))) {
    layout->addWidget(new TitleArrowCell(row, this));
  }
  // Takes up the spare height, so the fixed-height rows stay together under the version.
  layout->addStretch();
}

QString AboutPage::versionText() const { return _version->text(); }

std::vector<TitleArrowCell*> AboutPage::cells() const {
  const QList<TitleArrowCell*> found = findChildren<TitleArrowCell*>();
  return {found.begin(), found.end()};
}

}  // namespace kelvo::account
