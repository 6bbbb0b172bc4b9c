// Fixtures of the room-system tests: the application's process state with the
// fake backend, the fake clock, the settings cache loaded and every log line
// kept; and, for whole-room scenarios, the fake signalling server as the room
// server, the fake native side of the interactive channel and a scriptable
// connectivity monitor.
#pragma once

#include "backend_fixture.h"
#include "classroom/models/room_model.h"
#include "classroom/room/room_system.h"
#include "fake_clock.h"
#include "fake_connectivity.h"
#include "fake_interactive_native.h"
#include "fake_signalling_server.h"
#include "qt_test_env.h"
#include "recorded_room_events.h"

#include <QStringList>
#include <memory>

namespace kelvo::testing {

// The member `key` of a channel map; null when the value is no map or lacks it.
toolkit::EncodableValue member(const toolkit::EncodableValue& map, const char* key);

// The backend and process state; no room peers.
class ClassroomTest : public BackendTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // Log lines written during the test (every level).
  QStringList logLines;
  bool logged(const QString& part) const;
};

// A fake signalling server as the room server.
class SignallingTest : public ClassroomTest {
protected:
  void SetUp() override;
  void TearDown() override;

  static classroom::RoomModel makeRoom();
  // Spins the event loop (sockets are real) until `condition` holds.
  static bool waitUntil(const std::function<bool()>& condition) { return spinUntil(condition, 20000); }

  std::unique_ptr<FakeSignallingServer> server;
};

// A whole room: the room system against both fakes.
class RoomTest : public SignallingTest {
protected:
  void SetUp() override;
  void TearDown() override;

  classroom::RoomSystem& room() { return classroom::RoomSystem::instance(); }
  // prepare, listen, join; true once the engine has loaded (onJoinRoom).
  bool joinUntilEngineLoaded();
  // Then what the room page does on onJoinRoom and onJoinChannel: join the
  // channel, start the preview, publish the camera; true once the own context
  // has gone out as broadcaster.
  bool enterClass();
  // The frames of `subtype` received so far.
  int framesOf(const char* subtype) const { return static_cast<int>(server->framesOf(QLatin1String(subtype)).size()); }
  // Advances the fake clock and lets the loop deliver what that caused.
  void advance(std::chrono::milliseconds step);
  // Lets queued channel messages and socket events arrive (real time).
  void settle(int milliseconds = 150);

  std::unique_ptr<FakeConnectivityMonitor> connectivity;
  std::unique_ptr<FakeInteractiveNative> native;
  RecordedRoomEvents events;
};

}  // namespace kelvo::testing
