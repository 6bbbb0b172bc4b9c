// The web engine's side of the web page view: it lives in a module of its own
// that the first web page loads, so that a start of the application never pays for it.
#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QtPlugin>
#include <functional>

class QWidget;

namespace kelvo {

class WebContentPlugin {
public:
  // Whether the application trusts a server's chain (its own certificate
  // first) for a host although the engine's authorities do not.
  using ChainCheck = std::function<bool(const QList<QSslCertificate>& chain, const QString& host)>;

  virtual ~WebContentPlugin() = default;
  // A view that loads `address` with scripts off and media only on a user gesture.
  virtual QWidget* createView(const QUrl& address, ChainCheck trusted, QWidget* parent) = 0;
};

}  // namespace kelvo

#define KELVO_WEB_CONTENT_PLUGIN_IID "app.kelvo.WebContentPlugin/1"
Q_DECLARE_INTERFACE(kelvo::WebContentPlugin, KELVO_WEB_CONTENT_PLUGIN_IID)
