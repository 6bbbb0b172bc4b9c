// Keeps the screen awake while a page asks for it (the mobile tab shell, the
// classroom, the lesson pages). It is a switch like the mobile platforms' wake
// lock: the last call wins. On Linux the desktop's screen saver is asked over
// the session D-Bus (org.freedesktop.ScreenSaver Inhibit / UnInhibit) without
// waiting for its answer; without a session bus one log line says so.
#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace kelvo {

class KeepAwake : public QObject {
  Q_OBJECT
public:
  static KeepAwake& instance();

  // Talks to the bus at `busAddress`; empty is the session bus. Tests make
  // their own on a private bus; pages use `instance()`.
  explicit KeepAwake(QString busAddress, QObject* parent = nullptr);

  // Holds the screen awake; again while held does nothing.
  void keepScreenOn();
  // Lets the screen sleep again; nothing when it is not held.
  void letScreenSleep();
  // What the pages asked for last, whatever the screen saver answered.
  bool isKeepingScreenOn() const { return _wanted; }
  // Whether the screen saver has answered with an inhibition that is still held.
  bool screenSaverInhibits() const { return _cookie.has_value(); }

private:
  // Brings the screen saver in line with `_wanted`, one call at a time.
  void sync();
  void inhibit();
  void uninhibit(uint cookie);

  const QString _busAddress;
  bool _wanted = false;
  bool _inhibiting = false;         // an Inhibit call waits for its answer
  std::optional<uint> _cookie;      // the screen saver's inhibition, while held
};

}  // namespace kelvo
