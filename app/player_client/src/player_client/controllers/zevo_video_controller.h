// The base of the three video controllers: the value they notify on every set,
// the disposed flag, and the application-lifecycle observer that pauses and
// resumes rendering.
#pragma once

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace kelvo::player_client {

// The empty base of every controller value.
struct ZevoVideoValue {};

class ZevoVideoController : public QObject, public std::enable_shared_from_this<ZevoVideoController> {
  Q_OBJECT
public:
  ~ZevoVideoController() override;

  bool disposed() const { return _disposed; }
  // The player's texture id; absent while there is no player.
  virtual std::optional<int64_t> textureId() const = 0;
  virtual QFuture<void> initialize() = 0;
  virtual QFuture<void> dispose() = 0;
  virtual QFuture<void> pauseRender(bool paused) = 0;

  // What pages read of any kind of value.
  virtual std::optional<QString> errorDescription() const = 0;
  virtual bool isBuffering() const = 0;
  virtual bool isInitialized() const = 0;
  virtual std::optional<QSizeF> size() const = 0;

Q_SIGNALS:
  // Sent on every set of the value, also when it did not change.
  void valueChanged();

protected:
  ZevoVideoController() = default;
  // Registers the lifecycle observer on the first initialise.
  void baseInitialize();
  // Unregisters the observer and sets `disposed`; the value may still change.
  void baseDispose();

private:
  void unregisterObserver();

  bool _observing = false;
  bool _disposed = false;
  QMetaObject::Connection _paused;
  QMetaObject::Connection _resumed;
};

// A controller over one value type.
template<class Value>
class ZevoValueController : public ZevoVideoController {
public:
  const Value& value() const { return _value; }

  std::optional<QString> errorDescription() const override { return _value.errorDescription; }
  bool isBuffering() const override { return _value.isBuffering; }
  bool isInitialized() const override { return initializedOf(_value); }
  std::optional<QSizeF> size() const override { return _value.size; }

protected:
  explicit ZevoValueController(Value initial) : _value(std::move(initial)) {}
  void setValue(Value value) {
    _value = std::move(value);
    Q_EMIT valueChanged();
  }

private:
  Value _value;
};

}  // namespace kelvo::player_client
