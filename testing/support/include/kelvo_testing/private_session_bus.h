// A session bus of the test's own: a dbus-daemon on a socket in a private
// folder, and a fake desktop screen saver (org.freedesktop.ScreenSaver) on it
// that answers Inhibit and UnInhibit and remembers them.
//
//   PrivateSessionBus bus;
//   ASSERT_TRUE(bus.ready()) << bus.output();
//   FakeScreenSaver saver(bus.address());
//   setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
//   ... EXPECT_EQ(saver.calls(), (std::vector<std::string>{"Inhibit(Kelvo) -> 1", "UnInhibit(1)"}));
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kelvo_testing/background_process.h"
#include "kelvo_testing/temporary_directory.h"

struct DBusConnection;
struct DBusMessage;

namespace kelvo::testing {

class PrivateSessionBus {
 public:
  // Starts the daemon and waits until it takes connections.
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  bool ready() const { return ready_; }
  const std::string& address() const { return address_; }
  std::string output() const;

 private:
  TemporaryDirectory folder_{"interactive-bus"};
  std::string address_;
  std::unique_ptr<BackgroundProcess> daemon_;
  bool ready_ = false;
};

class FakeScreenSaver {
 public:
  // Takes the screen saver's name on the bus; `answers` false leaves the
  // Inhibit calls without an answer of the service (the bus answers them with an error).
  explicit FakeScreenSaver(const std::string& address, bool answers = true);
  // Leaves the bus.
  ~FakeScreenSaver();
  FakeScreenSaver(const FakeScreenSaver&) = delete;
  FakeScreenSaver& operator=(const FakeScreenSaver&) = delete;

  bool ready() const { return connection_ != nullptr; }
  // "Inhibit(<application>) -> <cookie>" and "UnInhibit(<cookie>)", in order.
  std::vector<std::string> calls();
  // Waits until `count` calls have come, up to a generous limit.
  bool waitForCalls(size_t count);
  // While held, calls are recorded when they come but answered only at the
  // release, in order: a slow screen saver.
  void holdAnswers();
  void releaseAnswers();

 private:
  void serve();
  // Answers one call; on the service's thread.
  void answer(DBusMessage* message);

  DBusConnection* connection_ = nullptr;
  const bool answers_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> calls_;
  bool holding_ = false;
  bool releasing_ = false;
  std::vector<DBusMessage*> held_;  // referenced; answered or dropped by the service's thread
  uint32_t next_cookie_ = 1;
  std::thread thread_;
};

}  // namespace kelvo::testing
