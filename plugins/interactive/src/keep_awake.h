// Keeps the display and the system awake while the teacher is in the
// channel. The Windows build asks SetThreadExecutionState; on Linux the
// desktop's screen saver is asked over the session D-Bus
// (org.freedesktop.ScreenSaver Inhibit / UnInhibit). The inhibition lasts
// while the connection that asked for it is open, so it is kept until Release.
// Platform thread only.
#pragma once

#include <cstdint>

struct DBusConnection;

namespace zevo_interact_plugin {

class KeepAwake {
 public:
  KeepAwake() = default;
  // Releases a held inhibition.
  ~KeepAwake();
  KeepAwake(const KeepAwake&) = delete;
  KeepAwake& operator=(const KeepAwake&) = delete;

  // Asks for the inhibition unless it is held. Without a session bus
  // (DBUS_SESSION_BUS_ADDRESS unset), or when the request fails, one log line
  // and nothing else.
  void Hold();
  // Gives a held inhibition back; nothing otherwise.
  void Release();
  bool held() const { return connection_ != nullptr; }

 private:
  void Disconnect();

  DBusConnection* connection_ = nullptr;
  uint32_t cookie_ = 0;
};

}  // namespace zevo_interact_plugin
