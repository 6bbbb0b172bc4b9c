#include "core/services/keep_awake.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

#include "core/log/log.h"

namespace kelvo {
namespace {

const QString kTag = QStringLiteral("KeepAwake");
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kConnectionName = QStringLiteral("kelvo-keep-awake");
// A screen saver that does not answer by then is taken as one that refused.
constexpr int kCallTimeoutMs = 5000;

// One named connection per bus address: Qt hands back whatever connection
// holds a name, so a name shared by two addresses would reach the first bus.
// A connection whose bus went away keeps its name until it is let go, and is
// then made again.
QDBusConnection busAt(const QString& address) {
  if (address.isEmpty()) return QDBusConnection::sessionBus();
  const QString name = kConnectionName + QLatin1Char(' ') + address;
  QDBusConnection bus(name);
  if (bus.isConnected()) return bus;
  QDBusConnection::disconnectFromBus(name);
  return QDBusConnection::connectToBus(address, name);
}

}  // namespace

KeepAwake& KeepAwake::instance() {
  // Owned by the application object, so that it goes with the event loop;
  // the screen saver ends an inhibition whose connection closes.
  static QPointer<KeepAwake> keepAwake;
  if (!keepAwake) keepAwake = new KeepAwake(QString(), QCoreApplication::instance());
  return *keepAwake;
}

KeepAwake::KeepAwake(QString busAddress, QObject* parent) : QObject(parent), _busAddress(std::move(busAddress)) {}

void KeepAwake::keepScreenOn() {
  if (_wanted) return;
  _wanted = true;
  sync();
}

void KeepAwake::letScreenSleep() {
  if (!_wanted) return;
  _wanted = false;
  sync();
}

void KeepAwake::sync() {
  if (_inhibiting) return;  // the answer brings the screen saver in line
  if (_wanted && !_cookie) {
    inhibit();
  } else if (!_wanted && _cookie) {
    const uint cookie = *_cookie;
    _cookie.reset();
    uninhibit(cookie);
  }
}

void KeepAwake::inhibit() {
  QDBusConnection bus = busAt(_busAddress);
  if (!bus.isConnected()) {
    logW(kTag, QStringLiteral("no session bus, the screen may dim"));
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
  call << QCoreApplication::applicationName() << QStringLiteral("A lesson is on the screen");
  _inhibiting = true;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
    finished->deleteLater();
    _inhibiting = false;
    const QDBusPendingReply<uint> reply = *finished;
    if (reply.isError()) {
      logW(kTag, QStringLiteral("the screen saver did not inhibit: ") + reply.error().name());
      return;
    }
    _cookie = reply.value();
    sync();
  });
}

void KeepAwake::uninhibit(uint cookie) {
  QDBusConnection bus = busAt(_busAddress);
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
  call << cookie;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* finished) {
    finished->deleteLater();
    if (finished->isError()) {
      logW(kTag, QStringLiteral("the screen saver did not take the inhibition back: ") + finished->error().name());
    }
  });
}

}  // namespace kelvo
