#include "core/web_engine/web_engine_plugin.h"

#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace kelvo {

QWidget* WebEnginePlugin::createView(const QUrl& address, ChainCheck trusted, QWidget* parent) {
  auto* view = new QWebEngineView(parent);
  QWebEngineSettings* settings = view->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
  // The engine checks servers against the system's authorities; an authority
  // that the application trusts besides those (a local demo's) is checked here,
  // with the host name. Every other certificate fault is refused.
  QObject::connect(view->page(), &QWebEnginePage::certificateError, view,
                   [trusted = std::move(trusted)](QWebEngineCertificateError error) {
                     if (error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid &&
                         error.isOverridable() && trusted(error.certificateChain(), error.url().host())) {
                       error.acceptCertificate();
                     } else {
                       error.rejectCertificate();
                     }
                   });
  view->load(address);
  return view;
}

}  // namespace kelvo
