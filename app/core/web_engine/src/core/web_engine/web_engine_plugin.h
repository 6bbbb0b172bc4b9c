// The web engine module's entry: web views of Qt WebEngine for the web page view.
#pragma once

#include "core/views/web_content_plugin.h"

#include <QObject>

namespace kelvo {

class WebEnginePlugin : public QObject, public WebContentPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID KELVO_WEB_CONTENT_PLUGIN_IID)
  Q_INTERFACES(kelvo::WebContentPlugin)
public:
  QWidget* createView(const QUrl& address, ChainCheck trusted, QWidget* parent) override;
};

}  // namespace kelvo
