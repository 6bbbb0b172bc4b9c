// The screen saver's inhibition over the session bus, asked for on a worker thread.
#include "keep_awake.h"

#include <dbus/dbus.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "log_text.h"

namespace zevo_interact_plugin {
namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
constexpr const char* kApplication = "Kelvo";
constexpr const char* kReason = "A live lesson is in progress";
// The worker waits this long at most for the screen saver's answer.
constexpr int kTimeoutMs = 2000;

// Ties a DBusError to a scope: libdbus wants it initialised before use and freed after, on every
// early return too. A copy would free the same texts twice, so copying is off.
class ScopedError {
 public:
  ScopedError() { dbus_error_init(&error_); }
  ~ScopedError() { dbus_error_free(&error_); }
  ScopedError(const ScopedError&) = delete;
  ScopedError& operator=(const ScopedError&) = delete;

  DBusError* get() { return &error_; }
  // The error's name and message, safe to print.
  std::string Text() const {
    // A step can fail without filling the error, for example when the message could not be built;
    // the log line then still has a text.
    if (!dbus_error_is_set(&error_)) return "no answer";
    return EscapeLogText(std::string(error_.name) + ": " + (error_.message ? error_.message : ""));
  }

 private:
  DBusError error_;
};

// For private connections only: libdbus wants these closed before the last reference is dropped.
void CloseConnection(DBusConnection* connection) {
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
}

}  // namespace

// Without a worker nothing was ever posted, so there is nothing to give back. Otherwise the
// queue's order does the work: Release puts the un-inhibit request before the stop request, so the
// worker ends the inhibition first. The join waits for the bus calls still queued.
KeepAwake::~KeepAwake() {
  if (!worker_.joinable()) return;
  Release();
  Post({Request::Kind::kStop, {}});
  worker_.join();
}

void KeepAwake::Hold() {
  // This records the wish, not the outcome: it stays true when the worker fails to get the
  // inhibition, so a further Hold does not try again until Release has been called.
  if (wanted_) return;
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || *address == '\0') {
    std::printf("[Plugin] keep-awake: no session bus, the screen may dim during the lesson\n");
    // The wish stays false here, so a later Hold looks for the bus again.
    return;
  }
  wanted_ = true;
  // The address travels in the request as a copy, so the worker never reads the environment.
  Post({Request::Kind::kInhibit, address});
}

void KeepAwake::Release() {
  if (!wanted_) return;
  wanted_ = false;
  // Posted even if the inhibition failed; UnInhibit then finds no connection and does nothing.
  Post({Request::Kind::kUnInhibit, {}});
}

void KeepAwake::Post(Request request) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }
  // On the first request no thread is waiting yet, and the notification is lost without harm: the
  // worker checks the queue before it sleeps.
  posted_.notify_one();
  if (worker_.joinable()) return;
  // Must come before the worker starts, since libdbus is then used away from this thread.
  dbus_threads_init_default();
  // The worker: started here on the platform thread, joined by the destructor.
  worker_ = std::thread([this] { Serve(); });
}

void KeepAwake::Serve() {
  while (true) {
    // A placeholder that the front of the queue replaces before the switch reads it.
    Request request{Request::Kind::kStop, {}};
    {
      // The lock is held only while one request is taken. The bus calls below run without it, so
      // Post never waits for them.
      std::unique_lock lock(mutex_);
      posted_.wait(lock, [this] { return !requests_.empty(); });
      request = std::move(requests_.front());
      requests_.pop_front();
    }
    switch (request.kind) {
      case Request::Kind::kInhibit: Inhibit(request.address); break;
      case Request::Kind::kUnInhibit: UnInhibit(); break;
      // Ends the loop whatever is still queued, so the stop request has to be the last one posted.
      case Request::Kind::kStop: return;
    }
  }
}

void KeepAwake::Inhibit(const std::string& address) {
  // A set connection means that an inhibition is held, with its cookie in cookie_.
  if (connection_ != nullptr) return;
  ScopedError error;
  // A private connection, because closing it must end this inhibition alone and not disturb
  // another user of the bus in the process.
  DBusConnection* connection = dbus_connection_open_private(address.c_str(), error.get());
  if (connection == nullptr) {
    std::printf("[Plugin] keep-awake: the session bus cannot be reached (%s)\n", error.Text().c_str());
    return;
  }
  // With this setting on, libdbus would end the whole process when the bus goes away.
  dbus_connection_set_exit_on_disconnect(connection, FALSE);
  // A connection opened by address has to register with the bus before it can call other services.
  if (!dbus_bus_register(connection, error.get())) {
    std::printf("[Plugin] keep-awake: the session bus refused the connection (%s)\n", error.Text().c_str());
    CloseConnection(connection);
    return;
  }
  DBusMessage* call = dbus_message_new_method_call(kService, kPath, kInterface, "Inhibit");
  const char* application = kApplication;
  const char* reason = kReason;
  DBusMessage* reply = nullptr;
  if (call != nullptr &&
      dbus_message_append_args(call, DBUS_TYPE_STRING, &application, DBUS_TYPE_STRING, &reason, DBUS_TYPE_INVALID)) {
    // Blocks the worker, at most for the timeout. An error answer also comes back as null, with
    // the error filled in.
    reply = dbus_connection_send_with_reply_and_block(connection, call, kTimeoutMs, error.get());
  }
  // Sending does not take over our reference, so the message is released here on success and
  // failure alike.
  if (call != nullptr) dbus_message_unref(call);
  dbus_uint32_t cookie = 0;
  // A reply without an unsigned 32-bit first argument counts as a refusal, since without the
  // cookie the inhibition could not be given back by call.
  const bool inhibited =
      reply != nullptr && dbus_message_get_args(reply, error.get(), DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
  if (reply != nullptr) dbus_message_unref(reply);
  if (!inhibited) {
    std::printf("[Plugin] keep-awake: the screen saver did not inhibit (%s)\n", error.Text().c_str());
    CloseConnection(connection);
    return;
  }
  // Stored only now, so that a non-null connection and a valid cookie always go together.
  connection_ = connection;
  cookie_ = cookie;
}

void KeepAwake::UnInhibit() {
  // Reached when the preceding Inhibit failed.
  if (connection_ == nullptr) return;
  DBusMessage* call = dbus_message_new_method_call(kService, kPath, kInterface, "UnInhibit");
  dbus_uint32_t cookie = cookie_;
  if (call != nullptr && dbus_message_append_args(call, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID)) {
    ScopedError error;
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection_, call, kTimeoutMs, error.get());
    if (reply != nullptr) {
      dbus_message_unref(reply);
    } else {
      // Screen savers end an inhibition whose connection closes, which follows below.
      std::printf("[Plugin] keep-awake: the screen saver did not take the inhibition back (%s)\n",
                  error.Text().c_str());
    }
  }
  if (call != nullptr) dbus_message_unref(call);
  // Runs whether or not the call worked, and leaves the object ready for the next Inhibit.
  Disconnect();
}

void KeepAwake::Disconnect() {
  CloseConnection(connection_);
  connection_ = nullptr;
  cookie_ = 0;
}

}  // namespace zevo_interact_plugin
