/*
 * Lists the environments described by a bundled JSON file and switches the stored one when a cell
 * is tapped. The constructor builds an empty list; loadCells then fills _cells, and rebuild makes
 * a DebugCell for each entry with an action. A tap goes to tapCell, which stores the choice,
 * resets the network environment, logs out and, half a second later, returns to the first page.
 * Cells hold row indexes into _cells, so a change of _cells must be followed by rebuild.
 */
#include "core/views/debug_page.h"

#include "core/log/log.h"
#include "core/net/net_work_api_manager.h"
#include "core/net/url_helper.h"
#include "core/services/app_config.h"
#include "core/services/cache_system.h"
#include "core/services/clock.h"
#include "core/services/futures.h"
#include "core/services/preferences.h"
#include "core/startup/my_app.h"
#include "core/user/user_manager.h"
#include "core/views/app_bar.h"
#include "core/views/asset_icons.h"
#include "core/views/navigator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelvo {

namespace {

const QString tag = QStringLiteral("DebugPage");

// One cell; a press acts on its row.
class DebugCell : public QWidget {
public:
  DebugCell(const LocalModel& cell, std::function<void()> tapped, QWidget* parent)
      : QWidget(parent), _tapped(std::move(tapped)) {
    setObjectName(QStringLiteral("debugCell"));
    setFixedHeight(90);
    setCursor(Qt::PointingHandCursor);
    // An action other than online shows the test addresses; rebuild has already left out entries
    // without one.
    const bool online = cell.functionType() == LocalFunctionType::online;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 8, 20, 8);
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    row->addLayout(layout, 1);
    auto* arrow = new QLabel(this);
    arrow->setFixedSize(18, 18);
    arrow->setPixmap(AssetIcons::pixmap(QStringLiteral("assets/images/right_arrow.png"), QSize(18, 18)));
    row->addWidget(arrow);
    auto* title = new QLabel(cell.title.value_or(QString()), this);
    title->setStyleSheet(QStringLiteral("font-size: 20px;"));
    auto* web = new QLabel(cell.webServer.value_or(QString()) + (online ? UrlHelper::productionBaseUrl() : UrlHelper::testBaseUrl()), this);
    auto* room = new QLabel(cell.roomServer.value_or(QString()) +
                                (online ? AppConfig::onlineRoomServer() : AppConfig::testRoomServer()), this);
    web->setStyleSheet(QStringLiteral("font-size: 14px;"));
    room->setStyleSheet(QStringLiteral("font-size: 14px;"));
    layout->addWidget(title);
    layout->addWidget(web);
    layout->addWidget(room);
  }

protected:
  void mouseReleaseEvent(QMouseEvent*) override { _tapped(); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(QColor(0xE5, 0xE5, 0xE5));
    // The thin line along the bottom, from 21 on the left.
    painter.drawLine(21, height() - 1, width(), height() - 1);
  }

private:
  std::function<void()> _tapped;
};

}  // namespace

DebugPage::DebugPage(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(appConfigAppbar(this, QStringLiteral("DEBUG")));
  layout->addSpacing(40);
  auto* logo = new QLabel(this);
  logo->setPixmap(AssetIcons::pixmap(QStringLiteral("assets/images/about_logo.png"), QSize(110, 110)));
  layout->addWidget(logo, 0, Qt::AlignHCenter);
  layout->addSpacing(10);
  _banner = new QLabel(this);
  _banner->setAlignment(Qt::AlignCenter);
  layout->addWidget(_banner);
  layout->addSpacing(30);
  auto* listHost = new QWidget(this);
  _list = new QVBoxLayout(listHost);
  _list->setContentsMargins(0, 0, 0, 0);
  _list->setSpacing(0);
  layout->addWidget(listHost);
  layout->addStretch(1);
  // rebuild writes to _banner and _list, so it comes after both are made. This first run sets the
  // banner while there are no cells yet.
  rebuild();
  loadCells();
}

QString DebugPage::banner() const { return _banner->text(); }

// Fills the list from the asset. One bad element drops the whole list: a throw leaves the loop
// with part of the cells read, so the handler clears them and the page shows none rather than
// some.
void DebugPage::loadCells() {
  // The application is the context: a page gone by then leaves a context that
  // Qt 6.4 asserts on, so the page is checked through the guard instead.
  QPointer<DebugPage> self(this);
  nextTurn().then(qApp, [self] {
    DebugPage* page = self.data();
    if (!page) return;
    QFile asset(QStringLiteral(":/assets/json/debug.json"));
    std::vector<LocalModel> cells;
    try {
      if (!asset.open(QIODevice::ReadOnly)) throw std::runtime_error("assets/json/debug.json is missing");
      const QByteArray bytes = asset.readAll();
      const Json list = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
      if (!list.is_array()) throw JsonTypeError("assets/json/debug.json is not a list");
      for (const Json& element : list) cells.push_back(LocalModel::fromJson(element));
    } catch (const std::exception& error) {
      logW(tag, QStringLiteral("no debug cells: ") + QString::fromUtf8(error.what()));
      cells.clear();
    }
    page->_cells = std::move(cells);
    page->rebuild();
  });
}

// Makes the banner and the cells anew from the stored flag and _cells. It runs at construction,
// after loading and when the window is resized; _builds counts the runs.
void DebugPage::rebuild() {
  ++_builds;
  // Only a result equal to false gives the test text; any other reads as production.
  _banner->setText(Preferences::instance().getBool(QLatin1String(environmentKey)) == false
                       ? QStringLiteral("现在是测试环境")
                       : QStringLiteral("现在是正式环境"));
  // takeAt hands over the layout item, and deleting that does not delete its widget, so both are
  // deleted here. It returns null once the layout is empty, which ends the loop.
  while (QLayoutItem* item = _list->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (int row = 0; row < int(_cells.size()); ++row) {
    // A cell whose action index is out of range is left out, not drawn wrongly.
    if (!_cells[size_t(row)].functionType()) continue;
    // row is the index in _cells, not the place in the layout, so entries left out do not shift
    // it.
    _list->addWidget(new DebugCell(_cells[size_t(row)], [this, row] { tapCell(row); }, this));
  }
}

void DebugPage::tapCell(int row) {
  if (row < 0 || row >= int(_cells.size())) return;
  const std::optional<LocalFunctionType> type = _cells[size_t(row)].functionType();
  // An empty optional differs from both values, so a cell without an action also returns here.
  if (type != LocalFunctionType::online && type != LocalFunctionType::test) return;
  const bool online = type == LocalFunctionType::online;
  // The store may arrive after the page has gone. The continuation holds just this guard and a
  // bool, so the switch itself does not touch the page.
  QPointer<DebugPage> self(this);
  Preferences::obtain().then(qApp, [self, online](Preferences* store) {
    store->setBool(QLatin1String(environmentKey), online);
    NetWorkApiManager::resetEnvironment();
    CacheSystem& cache = CacheSystem::_getInstance();
    if (cache.isLoaded()) {
      cache.cacheModel().debugParam.environment = online ? EnvironmentType::online : EnvironmentType::test;
      cache.saveCacheInfo();
    }
    UserManager::instance().logout();
    Clock::instance().singleShot(std::chrono::milliseconds(500), self, [self] {
      if (Navigator* navigator = Navigator::of(self)) popToFirstPage(*navigator);
    });
  });
}

void DebugPage::showEvent(QShowEvent*) {
  // During construction the page may not be in its final window yet, so the filter is set on show.
  // Installing it again on the same window does not make it run twice.
  if (QWidget* w = window(); w && w != this) w->installEventFilter(this);
}

bool DebugPage::eventFilter(QObject* watched, QEvent* event) {
  // The comparison ignores a window that the page has since left. The event then goes to the base
  // class, which does not consume it, so the window still handles its resize.
  if (watched == window() && event->type() == QEvent::Resize) rebuild();
  return QWidget::eventFilter(watched, event);
}

}  // namespace kelvo
