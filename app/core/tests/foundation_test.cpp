// Event bus re-entrancy, utilities, throttle, gesture, platform and cache folder.
#include "fake_clock.h"
#include "qt_test_env.h"
#include "core/services/app_paths.h"
#include "core/services/cache_util.h"
#include "core/services/event_bus.h"
#include "core/services/gesture_helper.h"
#include "core/services/link_opener.h"
#include "core/services/platform.h"
#include "core/services/throttle_util.h"
#include "core/services/utils.h"
#include "core/services/window_utils.h"
#include "core/views/toast.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace std::chrono_literals;

namespace {

class Recorder {
public:
  explicit Recorder(QStringList* log, QString name) : _log(log), _name(std::move(name)) {}
  void handle(const QVariant& value) { *_log << _name + ":" + value.toString(); }
  void other(const QVariant&) { *_log << _name + ":other"; }

private:
  QStringList* _log;
  QString _name;
};

const QString event = QStringLiteral("eventNameTest");

class EventBusTest : public ::testing::Test {
protected:
  void TearDown() override { EventBus::instance().off(event); }
  QStringList log;
};

}  // namespace

TEST_F(EventBusTest, CallsLastRegisteredFirstAndCountsDuplicates) {
  Recorder a(&log, "a"), b(&log, "b");
  auto& bus = EventBus::instance();
  bus.on(event, &a, &Recorder::handle);
  bus.on(event, &b, &Recorder::handle);
  bus.on(event, &a, &Recorder::handle);
  bus.emit(event, 7);
  EXPECT_EQ(log, QStringList({"a:7", "b:7", "a:7"}));

  log.clear();
  bus.off(event, &a, &Recorder::handle);  // the first occurrence only
  bus.emit(event, 1);
  EXPECT_EQ(log, QStringList({"a:1", "b:1"}));

  log.clear();
  bus.off(event, &b, &Recorder::other);  // another method of b is not b.handle
  bus.off(event);
  bus.emit(event, 2);
  EXPECT_TRUE(log.isEmpty());
  bus.on(event, &b, &Recorder::handle);
  bus.emit(event, 3);
  EXPECT_EQ(log, QStringList({"b:3"}));
}

TEST_F(EventBusTest, CallbacksMayRemoveThemselvesAndOthersDuringEmit) {
  auto& bus = EventBus::instance();
  int first = 0, second = 0, third = 0, added = 0;
  bus.on(event, {&first, "first"}, [&](const QVariant&) { ++first; });
  bus.on(event, {&second, "second"}, [&](const QVariant&) {
    ++second;
    bus.off(event, {&first, "first"});  // not yet run: must be skipped
    bus.off(event, {&second, "second"});
    bus.on(event, {&added, "added"}, [&](const QVariant&) { ++added; });
  });
  bus.on(event, {&third, "third"}, [&](const QVariant&) {
    ++third;
    bus.off(event, {&third, "third"});
  });
  bus.emit(event);
  EXPECT_EQ(third, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(added, 0);
  bus.emit(event);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(third + second + first, 2);
  // Dropping every listener from inside an emit ends the walk cleanly.
  bus.on(event, {&first, "first"}, [&](const QVariant&) { ++first; });
  bus.on(event, {&second, "drop"}, [&](const QVariant&) { bus.off(event); });
  bus.emit(event);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(bus.listenerCount(event), 0);
}

TEST_F(EventBusTest, SubscriptionsAreRemovedWithTheirOwner) {
  Recorder a(&log, "a");
  {
    EventSubscriptions subscriptions;
    subscriptions.on(event, &a, &Recorder::handle);
    subscriptions.on(event, &a, "lambda", [&](const QVariant&) { log << "lambda"; });
    EXPECT_EQ(EventBus::instance().listenerCount(event), 2);
  }
  EventBus::instance().emit(event, 1);
  EXPECT_TRUE(log.isEmpty());
  EXPECT_EQ(EventBus::instance().listenerCount(event), 0);
}

TEST(Utils, TextHelpersTable) {
  struct DurationCase { std::optional<std::chrono::seconds> in; const char* out; };
  for (const auto& c : std::initializer_list<DurationCase>{
           {65s, "01:05"}, {3723s, "1:02:03"}, {0s, "00:00"}, {std::nullopt, "00:00"}, {36000s, "10:00:00"}}) {
    EXPECT_EQ(Utils::getDurationTime(c.in), QString::fromLatin1(c.out));
  }
  EXPECT_EQ(breakWord(QStringLiteral("ab")), QString::fromUtf8(" a\u200Bb\u200B"));
  EXPECT_EQ(breakWord(QString()), QString());
  // A character outside the basic plane stays one character.
  EXPECT_EQ(breakWord(QString::fromUtf8("\U0001F600")), QString::fromUtf8(" \U0001F600\u200B"));
  EXPECT_EQ(Utils::generateMD5(QStringLiteral("kelvo")), QStringLiteral("a0f40cd3f10de92ddec53a203bfce5de"));
  EXPECT_EQ(Utils::encodeBase64(QString::fromUtf8("课")), QStringLiteral("6K++"));
  EXPECT_EQ(Utils::decodeBase64(QStringLiteral("6K++")), QString::fromLatin1("\xe8\xaf\xbe"));
}

TEST(Utils, AvatarIsStablePerKeyAndInsetsNeedInit) {
  kelvo::testing::ensureApp();
  auto& utils = Utils::instance();
  const QString first = utils.getAvatar(QStringLiteral("张老师"));
  EXPECT_TRUE(first == "assets/images/avatar_teacher1.png" || first == "assets/images/avatar_teacher2.png");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(utils.getAvatar(QStringLiteral("张老师")), first);
  EXPECT_THROW(utils.screenTopPadding(), std::logic_error);
  QWidget window;
  utils.init(&window);
  EXPECT_EQ(utils.screenBottomPadding(), 0.0);
  EXPECT_EQ(Utils::boundingTextSize(QString(), QFont()), QSizeF(0, 0));
  EXPECT_GT(Utils::boundingTextSize(QStringLiteral("课程"), QFont()).width(), 0);
}

TEST(Throttle, ActsOncePerHalfSecond) {
  kelvo::testing::FakeClockGuard time;
  ThrottleUtil util;
  int runs = 0;
  auto press = util.throttle([&] { ++runs; });
  press();
  time.clock.advance(100ms);
  press();
  EXPECT_EQ(runs, 1);
  time.clock.advance(500ms);
  press();
  EXPECT_EQ(runs, 2);
}

TEST(Gesture, DragIsClampedToTheRange) {
  struct Case { double start; double dy; double expected; };
  for (const Case& c : {Case{0.4, -200, 1.0}, Case{0.4, 100, 0.0}, Case{0.4, 0, 0.4}, Case{0.4, -50, 0.9},
                        Case{0.4, 25, 0.15}}) {
    double ended = -1;
    GestureHelper drag(QPointF(0, 100), GestureDir::Vertical, 0, 1, c.start, {}, {}, [&](double v) { ended = v; });
    drag.start(QPointF(10, 300));
    drag.update(QPointF(10, 300 + c.dy));
    drag.end();
    EXPECT_DOUBLE_EQ(ended, c.expected) << "dy " << c.dy;
  }
}

TEST(Platform, DesktopUnlessOverriddenAndPadTests) {
  EXPECT_TRUE(isDeskTop());
  EXPECT_EQ(Platform::operatingSystemName(), "linux");
  Platform::setOverride(PlatformKind::ios);
  EXPECT_FALSE(isDeskTop());
  EXPECT_TRUE(isiPad(QSizeF(65, 100)));
  EXPECT_FALSE(isiPad(QSizeF(153, 100)));
  EXPECT_FALSE(isAndroidPad(QSizeF(800, 600)));
  Platform::setOverride(PlatformKind::android);
  EXPECT_TRUE(isAndroidPad(QSizeF(800, 600)));
  EXPECT_FALSE(isAndroidPad(QSizeF(800, 550)));
  Platform::setOverride(std::nullopt);
  EXPECT_TRUE(isDeskTop());
}

TEST(WindowSize, FramesAndWindowsDataFolder) {
  const auto windows = roomWindowFrame(QRect(0, 0, 2560, 1440), 1.5, true);
  EXPECT_EQ(windows.frame, QRect(0, 0, 1440, 960));
  EXPECT_EQ(windows.minimumSize, QSize(1290, 921));
  const auto linux = roomWindowFrame(QRect(0, 0, 1920, 1080), 1.0, false);
  EXPECT_EQ(linux.frame, QRect(480, 230, 960, 640));
  EXPECT_EQ(linux.minimumSize, QSize(860, 614));
  EXPECT_EQ(AppPaths::windowsLocalDataDirFromDocuments(QStringLiteral("C:\\Users\\A\\Documents")),
            QStringLiteral("C:\\Users\\A\\AppData\\Roaming\\TarnVideoCloud\\education"));
  EXPECT_EQ(AppPaths::windowsLocalDataDirFromDocuments(QStringLiteral("D:\\Docs")),
            QStringLiteral("D:\\AppData\\Roaming\\TarnVideoCloud\\education"));
}

TEST(LinkOpener, WhatCannotBeOpenedIsToldToTheUserAndLoggedWithoutItsQuery) {
  const QString home = kelvo::testing::ensureApp();
  QStringList toasts;
  const auto connection = QObject::connect(&Toast::instance(), &Toast::shown, [&](const QString& t) { toasts << t; });
  QList<QUrl> asked;
  bool opens = false;
  setSystemOpener([&](const QUrl& url) {
    asked << url;
    return opens;
  });
  auto failure = [](QFuture<void> opened) -> std::string {
    if (!kelvo::testing::waitFor(opened)) return "still running";
    try {
      opened.waitForFinished();
    } catch (const std::exception& error) {
      return error.what();
    }
    return "opened";
  };

  // Only web addresses go to the system at all.
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c", "", "https://"}) {
    EXPECT_EQ(failure(openUrl(QString::fromLatin1(address))).rfind("Could not launch", 0), 0u) << address;
    EXPECT_EQ(toasts.takeLast(), "无法打开链接") << address;
  }
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_EQ(failure(openUrl(QStringLiteral("https://uc.example/reg?src=pcw_eduDabri&t=secret"))),
            "Could not launch https://uc.example/reg");
  EXPECT_EQ(toasts.takeLast(), "无法打开链接");
  EXPECT_EQ(failure(openFolder(home)), ("Could not launch " + QUrl::fromLocalFile(home).toString()).toStdString());
  EXPECT_EQ(toasts.takeLast(), "无法打开目录");
  EXPECT_EQ(asked, QList<QUrl>({QUrl(QStringLiteral("https://uc.example/reg?src=pcw_eduDabri&t=secret")),
                                QUrl::fromLocalFile(home)}));
  EXPECT_NE(failure(openFolder(home + QStringLiteral("/gone"))), "opened");  // no such folder: not asked
  EXPECT_EQ(toasts.takeLast(), "无法打开目录");
  EXPECT_EQ(asked.size(), 2);

  opens = true;
  EXPECT_EQ(failure(openUrl(QStringLiteral("https://uc.example/findpwd/"))), "opened");
  EXPECT_EQ(failure(openFolder(home)), "opened");
  EXPECT_TRUE(toasts.isEmpty());
  setSystemOpener({});
  QObject::disconnect(connection);
}

TEST(CacheUtil, ClearsOnlyThePrivateFolderWithoutFollowingLinks) {
  const QString home = kelvo::testing::ensureApp();
  kelvo::testing::resetAppState();
  const QString cache = AppPaths::cacheDir();
  ASSERT_TRUE(QDir().mkpath(cache + "/sub/deeper"));
  const QString outside = home + "/outside";
  ASSERT_TRUE(QDir().mkpath(outside));
  auto touch = [](const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  };
  touch(cache + "/a.bin");
  touch(cache + "/sub/deeper/b.bin");
  touch(outside + "/keep.txt");
  ASSERT_TRUE(QFile::link(outside, cache + "/link-to-outside"));
  ASSERT_TRUE(QFile::link(outside + "/keep.txt", cache + "/sub/file-link"));

  QFuture<void> cleared = CacheUtil::clear();
  ASSERT_TRUE(kelvo::testing::waitFor(cleared));
  cleared.waitForFinished();
  EXPECT_TRUE(QFile::exists(outside + "/keep.txt"));
  EXPECT_FALSE(QFileInfo(cache + "/link-to-outside").isSymLink());
  EXPECT_FALSE(QFileInfo::exists(cache + "/a.bin"));
  EXPECT_FALSE(QFileInfo::exists(cache + "/sub/deeper/b.bin"));
  EXPECT_TRUE(QFileInfo(cache + "/sub/deeper").isDir());
  EXPECT_TRUE(QDir(cache).exists());
}
