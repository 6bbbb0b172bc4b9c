#include "core/views/web_view_page.h"

#include "core/services/window_utils.h"
#include "core/views/app_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

WebViewPage::WebViewPage(QString address, QWidget* parent) : QWidget(parent), _address(std::move(address)) {
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(appConfigAppbar(this, QString()));
  auto* label = new QLabel(_address, this);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  layout->addWidget(label, 1);
  auto* open = new QPushButton(QStringLiteral("在浏览器中打开"), this);
  connect(open, &QPushButton::clicked, this, [this] { openUrl(_address); });
  layout->addWidget(open, 0, Qt::AlignHCenter);
  layout->addSpacing(24);
}

}  // namespace kelvo
