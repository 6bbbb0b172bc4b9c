/*
 * Shows one row of the me tab and carries out its action. A left click released inside the row
 * leads to tap(), which picks the action from the model's function type: password reset, cache
 * clearing or opening a named page. A row whose type is unset or not handled here ignores the tap.
 */
#include "account/me/icon_title_arrow_cell.h"

#include "core/log/log.h"
#include "account/me/row_views.h"
#include "core/services/cache_util.h"
#include "core/user/user_manager.h"
#include "core/views/navigator.h"
#include "core/views/toast.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

namespace kelvo::account {

// The parameter is moved from, so the body reads _model.
IconTitleArrowCell::IconTitleArrowCell(LocalModel model, QWidget* parent) : QWidget(parent), _model(std::move(model)) {
  setFixedHeight(54);
  setCursor(Qt::PointingHandCursor);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 0, 16, 0);
  layout->addWidget(rowIcon(_model.iconImage.value_or(QString()), 24, this));
  auto* title = new QLabel(_model.title.value_or(QString()), this);
  title->setStyleSheet(QStringLiteral("color: #333333; font-size: 15px;"));
  layout->addWidget(title, 1);
  layout->addWidget(rowArrow(this));
}

void IconTitleArrowCell::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the row cancels the tap, as with a button.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
}

void IconTitleArrowCell::tap() {
  const std::optional<LocalFunctionType> kind = _model.functionType();
  if (!kind) return;
  switch (*kind) {
    case LocalFunctionType::password:
      if (UserManager::instance().isLogin()) {
        UserManager::instance().resetPassword();
      } else {
        Toast::show(QStringLiteral("用户未登录！"));
      }
      return;
    case LocalFunctionType::cleanCache:
      // Clearing may finish after the row is gone, so the continuations run in the application
      // object's context and capture nothing from the row. The toast appears only on success; a
      // failure is just logged.
      CacheUtil::clear()
          .then(qApp, [] { Toast::show(QStringLiteral("缓存清理完成！")); })
          .onFailed(qApp, [](const std::exception& error) {
            logW(QStringLiteral("MinePage"), QStringLiteral("cache not cleared: ") + QString::fromUtf8(error.what()));
          });
      return;
    case LocalFunctionType::about:
      // Without a navigator for this row the tap does nothing.
      if (Navigator* navigator = Navigator::of(this)) navigator->pushNamed(QStringLiteral("about"));
      return;
    case LocalFunctionType::report:
      if (Navigator* navigator = Navigator::of(this)) navigator->pushNamed(QStringLiteral("report"));
      return;
    default:
      return;
  }
}

}  // namespace kelvo::account
