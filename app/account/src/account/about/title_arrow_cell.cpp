/*
 * Shows one row and turns a left click on it into an action chosen by the row's function type. The
 * mouse handler starts tap() and logs its failure, while direct callers of tap() get the future
 * and handle failure themselves. Agreement rows go through the navigator to the web view, and the
 * update row depends on the platform.
 */
#include "account/about/title_arrow_cell.h"

#include "account/about/feedback_settings.h"
#include "core/log/log.h"
#include "account/me/row_views.h"
#include "core/services/futures.h"
#include "core/services/platform.h"
#include "core/services/small_channels.h"
#include "core/services/link_opener.h"
#include "core/views/navigator.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace kelvo::account {

TitleArrowCell::TitleArrowCell(LocalModel model, QWidget* parent) : QWidget(parent), _model(std::move(model)) {
  setFixedHeight(54);
  setCursor(Qt::PointingHandCursor);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 0, 16, 0);
  auto* title = new QLabel(_model.title.value_or(QString()), this);
  title->setStyleSheet(QStringLiteral("color: #333333; font-size: 15px;"));
  layout->addWidget(title, 1);
  layout->addWidget(rowArrow(this));
}

void TitleArrowCell::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the row counts as a cancelled tap.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  // The handler runs in the application's context, so a failure is still logged when the cell is
  // gone by then.
  tap().onFailed(qApp, [](const std::exception& error) {
    logW(QStringLiteral("AboutPage"), QString::fromUtf8(error.what()));
  });
}

void TitleArrowCell::openAgreement(const QString& path) {
  // Without a navigator around the cell the tap does nothing.
  if (Navigator* navigator = Navigator::of(this)) {
    navigator->pushNamed(QStringLiteral("webview"), FeedbackSettings::agreementSite() + path);
  }
}

QFuture<void> TitleArrowCell::tap() {
  const std::optional<LocalFunctionType> kind = _model.functionType();
  // A row without a function type is plain text to the user: the tap succeeds and does nothing.
  if (!kind) return QtFuture::makeReadyFuture();
  switch (*kind) {
    case LocalFunctionType::update:
      if (Platform::kind() == PlatformKind::ios) {
        return openUrl(FeedbackSettings::appStorePage());
      }
      // On platforms other than these two an update tap has no effect.
      if (Platform::kind() == PlatformKind::android) UpdateChannel::update();
      break;
    case LocalFunctionType::secret: openAgreement(QStringLiteral("/secret.html")); break;
    case LocalFunctionType::noduty: openAgreement(QStringLiteral("/noduty.html")); break;
    case LocalFunctionType::service: openAgreement(QStringLiteral("/service.html")); break;
    default: break;
  }
  return QtFuture::makeReadyFuture();
}

}  // namespace kelvo::account
