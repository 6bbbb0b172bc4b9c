/*
 * Builds the test environment in layers, each calling its base first in SetUp and last in
 * TearDown: log capture and settings cache, then a TLS signalling server whose address goes into
 * the preferences, then the fakes for a whole room. The helpers drive the shared room system and
 * spin the event loop until the expected events or frames have arrived.
 */
#include "room_fixture.h"

#include "classroom/signalling/socket_system.h"
#include "kelvo_testing/test_certificates.h"
#include "core/log/logger.h"
#include "core/services/cache_system.h"
#include "core/services/preferences.h"

#include <QCoreApplication>

namespace kelvo::testing {

namespace {

QString path(const std::filesystem::path& file) { return QString::fromStdString(file.string()); }

}  // namespace

// Returns a copy, so the result stays valid without the map. A missing key and a present null look
// the same to the caller.
toolkit::EncodableValue member(const toolkit::EncodableValue& map, const char* key) {
  const auto* entries = map.GetIf<toolkit::EncodableMap>();
  if (!entries) return {};
  const auto found = entries->find(toolkit::EncodableValue(key));
  return found == entries->end() ? toolkit::EncodableValue() : found->second;
}

void ClassroomTest::SetUp() {
  BackendTest::SetUp();
  Logger::setConsoleSink([this](const QString& line) { logLines.append(line); });
  Logger::setLogLevel(LogLevel::debug);
  QFuture<void> loaded = CacheSystem::_getInstance().loadCacheInfo();
  ASSERT_TRUE(waitFor(loaded));
}

void ClassroomTest::TearDown() {
  Logger::setLogLevel(LogLevel::none);
  // The sink set in SetUp captures this fixture, so it is replaced before the fixture goes away.
  Logger::setConsoleSink([](const QString&) {});
  BackendTest::TearDown();
}

bool ClassroomTest::logged(const QString& part) const {
  return std::any_of(logLines.begin(), logLines.end(), [&part](const QString& line) { return line.contains(part); });
}

void SignallingTest::SetUp() {
  ClassroomTest::SetUp();
  const TestCertificates& certs = TestCertificates::shared();
  // The result may be null, so the assertion tests the pointer before it calls listenOnLoopback().
  server.reset(FakeSignallingServer::fromFiles(path(certs.serverCertificate), path(certs.serverKey)));
  ASSERT_TRUE(server && server->listenOnLoopback());
  Preferences::instance().setString(QStringLiteral("config/roomServerHost"), server->host());
}

void SignallingTest::TearDown() {
  server.reset();
  // Clients closing after the server went away end within a few turns.
  EXPECT_TRUE(spinUntil([] { return classroom::SocketSystem::instanceCount() == 0; }, 20000));
  ClassroomTest::TearDown();
}

classroom::RoomModel SignallingTest::makeRoom() {
  TCourse course;
  course.course_id = QStringLiteral("c1");
  course.name = QStringLiteral("语文");
  return classroom::RoomModel(course, QStringLiteral("王老师"), QStringLiteral("c1_2023_5_4_9_30_0"),
                              QStringLiteral("601"));
}

void RoomTest::SetUp() {
  SignallingTest::SetUp();
  connectivity = std::make_unique<FakeConnectivityMonitor>(Connection::wifi);
  native = std::make_unique<FakeInteractiveNative>();
}

void RoomTest::TearDown() {
  // The listener goes first, so leaving adds nothing to the events. The fakes stay until settle()
  // has let the leave finish, and the timer count is read only after that.
  room().removeListener(&events);
  room().leaveRoom();
  settle();
  EXPECT_EQ(room().runningTimerCount(), 0);
  native.reset();
  connectivity.reset();
  SignallingTest::TearDown();
}

bool RoomTest::joinUntilEngineLoaded() {
  using classroom::RoomSystemListenerType;
  // Counts taken beforehand let a test call this again: it waits for one more event than before.
  const int loaded = events.count(RoomSystemListenerType::onJoinRoom);
  room().prepare(makeRoom());
  room().addListener(&events);
  room().joinRoom();
  return waitUntil([&] { return events.count(RoomSystemListenerType::onJoinRoom) > loaded; });
}

bool RoomTest::enterClass() {
  using classroom::RoomSystemListenerType;
  const int joined = events.count(RoomSystemListenerType::onJoinChannel);
  const int contexts = framesOf("context");
  // The order matters: the channel is joined after the engine has loaded, and preview and camera
  // follow once onJoinChannel has come.
  if (!joinUntilEngineLoaded()) return false;
  room().joinChannel();
  if (!waitUntil([&] { return events.count(RoomSystemListenerType::onJoinChannel) > joined; })) return false;
  room().startPreview();
  room().addLocalCameraStream();
  return waitUntil([&] { return framesOf("context") > contexts; });
}

void RoomTest::advance(std::chrono::milliseconds step) {
  time.clock.advance(step);
  settle();
}

void RoomTest::settle(int milliseconds) {
  // Channel messages go through the loop in a turn or two; a short real wait
  // lets loopback socket traffic land too.
  spinUntil([] { return false; }, milliseconds);
}

}  // namespace kelvo::testing
