// One process-wide map from an event name to callbacks. Callbacks run inside
// emit, last registered first, and may remove themselves or others meanwhile.
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace kelvo {

namespace EventNames {
inline const QString login = QStringLiteral("eventNameLogin");
inline const QString loginDesktop = QStringLiteral("eventNameLoginDesktop");
inline const QString logout = QStringLiteral("eventNameLogout");
inline const QString logoutDesktop = QStringLiteral("eventNameLogoutDesktop");
inline const QString showTabbar = QStringLiteral("eventNameShowTabbar");
inline const QString hideTabbar = QStringLiteral("eventNameHideTabbar");
inline const QString liveStart = QStringLiteral("eventNameLiveStart");
inline const QString liveStop = QStringLiteral("eventNameLiveStop");
inline const QString vodPause = QStringLiteral("eventNameVodPause");
inline const QString vodRefresh = QStringLiteral("eventNameVodRefresh");
inline const QString courseRefresh = QStringLiteral("eventNameCourseRefresh");
inline const QString download = QStringLiteral("eventNameDownload");
}  // namespace EventNames

class EventBus {
public:
  using Callback = std::function<void(const QVariant&)>;

  // Identity of a callback: one method (or one tag) of one object.
  struct Key {
    const void* object = nullptr;
    QByteArray method;
    bool operator==(const Key& other) const = default;
  };

  static EventBus& instance();

  void on(const QString& name, Key key, Callback callback);
  template<class T>
  void on(const QString& name, T* object, void (T::*method)(const QVariant&)) {
    on(name, keyOf(object, method), [object, method](const QVariant& argument) { (object->*method)(argument); });
  }

  // Without a key the whole list of the name is dropped; with one, its first entry.
  void off(const QString& name);
  void off(const QString& name, const Key& key);
  template<class T>
  void off(const QString& name, T* object, void (T::*method)(const QVariant&)) {
    off(name, keyOf(object, method));
  }

  void emit(const QString& name, const QVariant& argument = {});
  int listenerCount(const QString& name) const;

  template<class T>
  static Key keyOf(T* object, void (T::*method)(const QVariant&)) {
    QByteArray bytes(sizeof(method), Qt::Uninitialized);
    std::memcpy(bytes.data(), &method, sizeof(method));
    return {object, bytes};
  }

private:
  struct Entry {
    Key key;
    Callback callback;
    bool removed = false;
  };
  using List = std::vector<std::shared_ptr<Entry>>;

  QHash<QString, std::shared_ptr<List>> _lists;
};

// Subscriptions of one page or service, all removed when it goes away.
class EventSubscriptions {
public:
  EventSubscriptions() = default;
  ~EventSubscriptions() { clear(); }
  EventSubscriptions(const EventSubscriptions&) = delete;
  EventSubscriptions& operator=(const EventSubscriptions&) = delete;

  template<class T>
  void on(const QString& name, T* object, void (T::*method)(const QVariant&)) {
    EventBus::instance().on(name, object, method);
    _made.push_back({name, EventBus::keyOf(object, method)});
  }
  void on(const QString& name, const void* owner, const char* tag, EventBus::Callback callback);
  void clear();

private:
  std::vector<std::pair<QString, EventBus::Key>> _made;
};

}  // namespace kelvo
