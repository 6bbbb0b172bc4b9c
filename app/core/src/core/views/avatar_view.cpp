/*
 * Draws a round picture for an address, with a bundled asset to fall back on. The constructor
 * looks in a cache shared by the views of this run, or else starts a download. The reply fills the
 * cache and, if the view still exists, the view too.
 */
#include "core/views/avatar_view.h"

#include "core/log/log.h"
#include "core/net/address_log_form.h"
#include "core/net/connections_end.h"
#include "core/net/trusted_authorities.h"
#include "core/views/asset_icons.h"

#include <QCoreApplication>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace kelvo {

namespace {

// Pictures fetched in this run, by address.
QHash<QString, QPixmap>& pictureCache() {
  static QHash<QString, QPixmap> cache;
  return cache;
}

// Made at first use and owned by qApp, so the application must exist before the first call.
QNetworkAccessManager& pictureClient() {
  static QNetworkAccessManager* client = [] {
    auto* manager = new QNetworkAccessManager(qApp);
    endConnectionsWithTheApplication(manager);
    return manager;
  }();
  return *client;
}

}  // namespace

AvatarView::AvatarView(const QString& address, const QString& defaultAvatar, int diameter, QWidget* parent)
    : QWidget(parent), _defaultAvatar(defaultAvatar) {
  setFixedSize(diameter, diameter);
  if (!address.isEmpty()) load(address);
}

void AvatarView::load(const QString& address) {
  const auto cached = pictureCache().constFind(address);
  if (cached != pictureCache().constEnd()) {
    _picture = cached.value();
    return;
  }
  const QUrl url(address);
  // A relative path or another scheme sends no request, and the default avatar stays.
  if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) return;
  QNetworkRequest request(url);
  request.setSslConfiguration(TrustedAuthorities::sslConfiguration());
  QNetworkReply* reply = pictureClient().get(request);
  QPointer<AvatarView> self(this);
  // With qApp as the context a picture still reaches the cache after its view has closed; self
  // then tells whether there is a view to repaint. A failed download is not cached, so the next
  // view with that address asks again.
  connect(reply, &QNetworkReply::finished, qApp, [self, reply, address] {
    reply->deleteLater();
    QPixmap picture;
    if (reply->error() != QNetworkReply::NoError || !picture.loadFromData(reply->readAll())) {
      logW(QStringLiteral("AvatarView"), QStringLiteral("no avatar from ") + addressLogForm(address));
      return;
    }
    pictureCache().insert(address, picture);
    if (!self) return;
    self->_picture = picture;
    self->update();
  });
}

void AvatarView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath circle;
  circle.addEllipse(QRectF(rect()));
  painter.setClipPath(circle);
  if (!_picture.isNull()) {
    painter.drawPixmap(rect(), _picture);
    return;
  }
  painter.drawPixmap(rect(), AssetIcons::pixmap(_defaultAvatar, size()));
}

}  // namespace kelvo
