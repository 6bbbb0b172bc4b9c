// The test's own dbus-daemon and the fake screen saver on it.
#include "kelvo_testing/private_session_bus.h"

#include <dbus/dbus.h>

#include "kelvo_testing/files.h"

namespace kelvo::testing {
namespace {

// Starts a private dbus-daemon on a socket in a temporary folder and puts a fake service on it,
// using this string as both bus name and interface. PrivateSessionBus writes the configuration,
// starts the daemon and probes it until a client can register. FakeScreenSaver takes the name and
// runs serve on its own thread, which reads calls and either passes them to answer or keeps them
// in held_ until a release. mutex_ guards the call list and the hold flags shared with the test's
// threads, and changed_ wakes waitForCalls.
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";

DBusConnection* Connect(const std::string& address) {
  DBusError error;
  dbus_error_init(&error);
  // A private connection, because libdbus lets a caller close only those; a shared one may still
  // be in use elsewhere.
  DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
  // The bus accepts no other message from a client before it has registered. A private connection
  // must be closed before its last reference goes, hence the order of the two calls below.
  if (connection != nullptr && !dbus_bus_register(connection, &error)) {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
    connection = nullptr;
  }
  dbus_error_free(&error);
  // With this flag on, libdbus ends the whole process when the connection drops; off, the test
  // outlives its daemon.
  if (connection != nullptr) dbus_connection_set_exit_on_disconnect(connection, FALSE);
  return connection;
}

void Disconnect(DBusConnection* connection) {
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
}

}  // namespace

PrivateSessionBus::PrivateSessionBus() {
  const auto socket = folder_.path() / "bus";
  const auto config = folder_.path() / "session.conf";
  address_ = "unix:path=" + socket.string();
  // The policy lets each client own names and send to the others; FakeScreenSaver needs that to
  // claim its name and to be called.
  writeFile(config,
                            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                            "<busconfig>\n"
                            "  <type>session</type>\n"
                            "  <listen>" +
                                address_ +
                                "</listen>\n"
                                "  <auth>EXTERNAL</auth>\n"
                                "  <policy context=\"default\">\n"
                                "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                "    <allow eavesdrop=\"true\"/>\n"
                                "    <allow receive_sender=\"*\"/>\n"
                                "    <allow own=\"*\"/>\n"
                                "  </policy>\n"
                                "</busconfig>\n");
  // --nofork keeps the daemon as the started process itself, so running() and stop() act on it and
  // not on a parent that has already left.
  daemon_ = std::make_unique<BackgroundProcess>(
      std::vector<std::string>{"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile"});
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Ends early when the daemon exits. Neither that nor the 20 second limit throws: ready_ is just
  // not set here, and the daemon's output tells why.
  while (std::chrono::steady_clock::now() < until && daemon_->running()) {
    if (DBusConnection* probe = Connect(address_)) {
      Disconnect(probe);
      ready_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

PrivateSessionBus::~PrivateSessionBus() { daemon_->stop(); }

std::string PrivateSessionBus::output() const { return daemon_->output(); }

FakeScreenSaver::FakeScreenSaver(const std::string& address, bool answers)
    : connection_(Connect(address)), answers_(answers) {
  // Without a connection no thread starts, so no call is ever recorded.
  if (connection_ == nullptr) return;
  DBusError error;
  dbus_error_init(&error);
  // Without DO_NOT_QUEUE a name already taken would put this client in a waiting line. Now a taken
  // name and an error both differ from PRIMARY_OWNER and lead to the same retreat.
  const int owned = dbus_bus_request_name(connection_, kInterface, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
  dbus_error_free(&error);
  if (owned != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
    Disconnect(connection_);
    connection_ = nullptr;
    return;
  }
  // The service's thread: joined by the destructor.
  thread_ = std::thread([this] { serve(); });
}

FakeScreenSaver::~FakeScreenSaver() {
  // serve uses connection_, so it must have ended before Disconnect. It sees the flag after its
  // current pass, whose wait for traffic lasts at most 20 ms.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (connection_ != nullptr) Disconnect(connection_);
}

std::vector<std::string> FakeScreenSaver::calls() {
  std::lock_guard lock(mutex_);
  return calls_;
}

// count is the total since the start, not the number of new calls. A held call adds two entries,
// one on arrival and one when it is answered. False means 20 seconds passed first.
bool FakeScreenSaver::waitForCalls(size_t count) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return calls_.size() >= count; });
}

void FakeScreenSaver::holdAnswers() {
  std::lock_guard lock(mutex_);
  holding_ = true;
}

// Only sets flags; the serve thread sends the answers on its next pass, so they may still be
// unsent when this returns.
void FakeScreenSaver::releaseAnswers() {
  std::lock_guard lock(mutex_);
  holding_ = false;
  releasing_ = true;
}

void FakeScreenSaver::serve() {
  while (!stopping_) {
    // The wait is short so that the loop soon notices stopping_ and releasing_ even when no
    // message arrives.
    dbus_connection_read_write(connection_, 20);
    std::vector<DBusMessage*> released;
    {
      std::lock_guard lock(mutex_);
      if (releasing_) {
        // Moved out under the lock and answered after it, because answer locks mutex_ itself and
        // would deadlock here.
        released.swap(held_);
        releasing_ = false;
      }
    }
    for (DBusMessage* message : released) {
      answer(message);
      dbus_message_unref(message);
    }
    // One read can bring in several messages, so the queue is emptied before the next wait.
    while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
      std::string call;
      if (dbus_message_is_method_call(message, kInterface, "Inhibit")) {
        // The defaults stay in place when the arguments do not match, so the string built below
        // still has valid text.
        const char* application = "";
        const char* reason = "";
        dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &application, DBUS_TYPE_STRING, &reason,
                              DBUS_TYPE_INVALID);
        call = std::string("Inhibit(") + application + ")";
      } else if (dbus_message_is_method_call(message, kInterface, "UnInhibit")) {
        dbus_uint32_t cookie = 0;
        dbus_message_get_args(message, nullptr, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
        call = "UnInhibit(" + std::to_string(cookie) + ")";
      }
      // Signals from the bus and calls to other methods are dropped without a reply or a record.
      if (call.empty()) {
        dbus_message_unref(message);
        continue;
      }
      bool hold = false;
      {
        std::lock_guard lock(mutex_);
        // The flag is read and the message stored under one lock, so a release cannot fall between
        // them and miss this call.
        hold = holding_;
        if (hold) {
          // Recorded as it comes; the answer (and its cookie) follows at the release.
          calls_.push_back(call + " held");
          // held_ takes over the message's reference, which is why this path does not unref; that
          // happens after the answer or at the end of serve.
          held_.push_back(message);
          changed_.notify_all();
        }
      }
      if (!hold) {
        answer(message);
        dbus_message_unref(message);
      }
    }
  }
  // Calls still held at the stop get no answer.
  for (DBusMessage* message : held_) dbus_message_unref(message);
  held_.clear();
}

void FakeScreenSaver::answer(DBusMessage* message) {
  std::string call;
  DBusMessage* reply = nullptr;
  if (dbus_message_is_method_call(message, kInterface, "Inhibit")) {
    const char* application = "";
    const char* reason = "";
    dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &application, DBUS_TYPE_STRING, &reason,
                          DBUS_TYPE_INVALID);
    if (answers_) {
      // Only granted calls use up a cookie: with next_cookie_ at 7 the record ends in "-> 7" and
      // the next grant gets 8, while a refusal leaves the counter alone.
      const dbus_uint32_t cookie = next_cookie_++;
      call = std::string("Inhibit(") + application + ") -> " + std::to_string(cookie);
      reply = dbus_message_new_method_return(message);
      dbus_message_append_args(reply, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
    } else {
      call = std::string("Inhibit(") + application + ") refused";
      reply = dbus_message_new_error(message, "org.freedesktop.DBus.Error.AccessDenied", "not now\n[Plugin] x");
    }
  } else {
    // serve passes on only the two known methods, so this is UnInhibit. It succeeds for whatever
    // cookie it names.
    dbus_uint32_t cookie = 0;
    dbus_message_get_args(message, nullptr, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
    call = "UnInhibit(" + std::to_string(cookie) + ")";
    reply = dbus_message_new_method_return(message);
  }
  // Recorded before the answer leaves, so a caller that has its answer
  // finds its call in calls().
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
    changed_.notify_all();
  }
  dbus_connection_send(connection_, reply, nullptr);
  // send only queues the reply; flush writes it out now, not at the next pass. The queue has its
  // own reference, so ours can go afterwards.
  dbus_connection_flush(connection_);
  dbus_message_unref(reply);
}

}  // namespace kelvo::testing
