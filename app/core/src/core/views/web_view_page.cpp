/*
 * Builds a page from the app bar and, below it, either the web engine's view of the address or a
 * plain fallback when the loader returns no engine.
 */
#include "core/views/web_view_page.h"

#include "core/net/trusted_authorities.h"
#include "core/services/window_utils.h"
#include "core/views/app_bar.h"
#include "core/views/web_content_plugin.h"
#include "core/views/web_engine_loader.h"

#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kelvo {

WebViewPage::WebViewPage(QString address, QWidget* parent) : QWidget(parent), _address(std::move(address)) {
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(appConfigAppbar(this, QString()));
  if (WebContentPlugin* engine = WebEngineLoader::plugin()) {
    // The check passed here lets the view ask about certificate chains that the engine's own
    // authorities do not accept.
    layout->addWidget(engine->createView(QUrl(_address), &TrustedAuthorities::extraVerifies, this), 1);
  } else {
    addAddressInstead(layout);
  }
}

// Appends to the layout that already holds the app bar; the label takes the spare height, which
// keeps the button near the bottom edge.
void WebViewPage::addAddressInstead(QBoxLayout* layout) {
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
