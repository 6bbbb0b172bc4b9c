// Keeps the display and the system awake while the teacher is in the channel,
// by inhibiting the desktop's screen saver over the session D-Bus
// (org.freedesktop.ScreenSaver Inhibit / UnInhibit); the inhibition lasts while
// the connection that asked for it is open, so it is kept until Release.
// Hold and Release are called on the platform thread and never wait for the
// bus: the calls go, in order, to a worker thread that this object owns.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

struct DBusConnection;

namespace zevo_interact_plugin {

class KeepAwake {
 public:
  KeepAwake() = default;
  // Gives a held inhibition back, then joins the worker.
  ~KeepAwake();
  KeepAwake(const KeepAwake&) = delete;
  KeepAwake& operator=(const KeepAwake&) = delete;

  // Asks for the inhibition unless it is asked for already. Without a session
  // bus (DBUS_SESSION_BUS_ADDRESS unset) one log line and nothing else; when
  // the bus or the screen saver refuses, one log line from the worker.
  void Hold();
  // Gives the inhibition back; nothing when it is not asked for.
  void Release();

 private:
  struct Request {
    enum class Kind { kInhibit, kUnInhibit, kStop } kind;
    std::string address;  // the session bus, for kInhibit
  };

  void Post(Request request);
  // The worker's loop; the members below it are the worker's alone.
  void Serve();
  void Inhibit(const std::string& address);
  void UnInhibit();
  void Disconnect();

  bool wanted_ = false;  // platform thread
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<Request> requests_;
  // Started by the first request, joined by the destructor.
  std::thread worker_;

  DBusConnection* connection_ = nullptr;
  uint32_t cookie_ = 0;
};

}  // namespace zevo_interact_plugin
