// The application side of the channels against native handlers, through the Qt host.
#include <gtest/gtest.h>

#include <QThread>
#include <thread>

#include "qt_test_support.h"
#include "toolkit/event_channel.h"
#include "toolkit/method_channel.h"
#include "toolkit_qt/event_channel.h"
#include "toolkit_qt/host.h"
#include "toolkit_qt/method_channel.h"
#include "toolkit_qt/platform_exception.h"

namespace toolkit::app {
namespace {

// A small native plug-in, registered through a C-style export like the real ones.
class TestPlugin : public Plugin {
 public:
  // The registrar owns the plug-in, so the tests reach it through this pointer, which the
  // constructor sets and the destructor clears. It can track just one plug-in at a time.
  static inline TestPlugin* instance = nullptr;
  static inline bool destroyedWhileQtAlive = false;

  explicit TestPlugin(PluginRegistrar* registrar)
      : registrar_(registrar),
        player_(registrar->messenger(), "player"),
        interactive_(registrar->messenger(), "com.zevocast.interactive"),
        events_(registrar->messenger(), "player/events#1") {
    player_.SetMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
      // Records whether the stream was already listened to when the call arrived; the event test
      // uses this to check the order of the two messages.
      listeningAtCall = sink != nullptr;
      if (call.method_name() == "createUrlPlayer") {
        result->Success(int64_t{1});
      } else if (call.method_name() == "disposePlayer") {
        // The details carry an int64_t inside a map, so the test also sees whether structured
        // details survive the trip.
        result->Error("VideoRendererDisposeFailed", "VideoRendererDispose() texture not found!",
                      EncodableMap{{"textureId", int64_t{9}}});
      } else {
        result->NotImplemented();
      }
    });
    // Listening stores the sink, through which the tests send events themselves; cancelling counts
    // the call and destroys the sink. Returning nullopt reports that the request succeeded.
    events_.SetStreamHandler(std::make_unique<StreamHandlerFunctions>(
        [this](const EncodableValue&, std::unique_ptr<EventSink> events) -> std::optional<StreamHandlerError> {
          sink = std::move(events);
          return std::nullopt;
        },
        [this](const EncodableValue&) -> std::optional<StreamHandlerError> {
          ++cancels;
          sink.reset();
          return std::nullopt;
        }));
    instance = this;
  }
  ~TestPlugin() override {
    // QCoreApplication::instance() is null once the application object is gone, so this tells
    // which of the two was destroyed first.
    destroyedWhileQtAlive = QCoreApplication::instance() != nullptr;
    instance = nullptr;
  }

  PluginRegistrar* registrar_;
  toolkit::MethodChannel player_;
  toolkit::MethodChannel interactive_;
  toolkit::EventChannel events_;
  std::unique_ptr<EventSink> sink;
  bool listeningAtCall = false;
  int cancels = 0;
};

// Has the signature of a registration export: it turns the handle back into the registrar and
// hands the plug-in over, so the plug-in dies with the registrar.
void RegisterTestPlugin(ToolkitPluginRegistrarRef ref) {
  PluginRegistrar* registrar = PluginRegistrarFromRef(ref);
  registrar->AddPlugin(std::make_unique<TestPlugin>(registrar));
}

class AppChannelTest : public ::testing::Test {
 protected:
  static TestPlugin& registerPlugin(Host& host) {
    host.registerPlugin(RegisterTestPlugin);
    // Relies on registerPlugin having run the registration function before it returns; otherwise
    // instance would still be null.
    return *TestPlugin::instance;
  }

  template <typename T>
  static void waitFinished(const QFuture<T>& future) {
    // Runs the event loop while waiting, since a blocked main thread could not deliver the reply.
    // ASSERT_TRUE leaves only this helper, not the calling test.
    ASSERT_TRUE(QtTestApplication::processUntil([&] { return future.isFinished(); }));
  }

  // The order of these members matters: each later initializer uses an earlier one, and
  // destruction in reverse takes the host down before the Qt application.
  QtTestApplication qt;
  Host host{qt.application()};
  TestPlugin& plugin = registerPlugin(host);
  toolkit::app::MethodChannel player{host.messenger(), QStringLiteral("player")};
};

TEST_F(AppChannelTest, FuturesCarryTheAnswerOrATypedError) {
  auto created = player.invokeMethod(QStringLiteral("createUrlPlayer"), EncodableMap{});
  QThread* continuationThread = nullptr;
  QObject context;
  // With a context object, the continuation runs in the thread that object lives in, here the one
  // that created it.
  auto continued = created.then(&context, [&](const EncodableValue& value) {
    continuationThread = QThread::currentThread();
    return value;
  });
  waitFinished(continued);
  EXPECT_EQ(continued.result(), EncodableValue(int64_t{1}));
  EXPECT_EQ(continuationThread, qt.application().thread());

  auto disposed = player.invokeMethod(QStringLiteral("disposePlayer"), EncodableMap{});
  waitFinished(disposed);
  try {
    // Either of these two calls may rethrow the exception stored in the future; the failure below
    // is reached only if neither does.
    disposed.waitForFinished();
    disposed.result();
    ADD_FAILURE() << "no exception";
  } catch (const PlatformException& error) {
    EXPECT_EQ(error.code(), QStringLiteral("VideoRendererDisposeFailed"));
    EXPECT_EQ(error.message(), QStringLiteral("VideoRendererDispose() texture not found!"));
    EXPECT_EQ(error.details(), EncodableValue(EncodableMap{{"textureId", int64_t{9}}}));
  }

  // Two ways to a missing implementation: the plug-in serves "player" but does not know
  // "snapshotX", and nobody serves the second channel at all. Both must surface as the same
  // exception, naming channel and method.
  for (const auto& [channel, method] : {std::pair{QStringLiteral("player"), QStringLiteral("snapshotX")},
                                        std::pair{QStringLiteral("nobody.serves.this"), QStringLiteral("m")}}) {
    // The channel is a temporary and is gone before the reply arrives, so the future must finish
    // without it.
    auto missing = toolkit::app::MethodChannel(host.messenger(), channel).invokeMethod(method);
    waitFinished(missing);
    try {
      missing.result();
      ADD_FAILURE() << "no exception";
    } catch (const MissingPluginException& error) {
      EXPECT_TRUE(error.message().contains(channel));
      EXPECT_TRUE(error.message().contains(method));
    }
  }
}

TEST_F(AppChannelTest, CallsFromNativeThreadsReachTheApplicationHandlerInOrder) {
  toolkit::app::MethodChannel interactive(host.messenger(), QStringLiteral("com.zevocast.interactive"));
  std::vector<int32_t> received;
  bool onMainThread = true;
  // Covers three outcomes in one handler: a return value is a success, a PlatformException an
  // error with its details, and a MissingPluginException counts as not implemented.
  interactive.setMethodCallHandler([&](const MethodCall& call) -> EncodableValue {
    onMainThread = onMainThread && QThread::currentThread() == qt.application().thread();
    if (call.method_name() != "onListener") throw MissingPluginException(QStringLiteral("i"), QStringLiteral("m"));
    // The type is written by the native side as int32_t; had it been sent as int64_t, std::get
    // would throw here.
    const int32_t type = std::get<int32_t>(std::get<EncodableMap>(call.arguments().variant()).at("type").variant());
    if (type < 0) throw PlatformException(QStringLiteral("E"), QStringLiteral("negative"), EncodableValue(type));
    received.push_back(type);
    return EncodableValue(type);
  });

  std::jthread library([this] {  // joined at the end of the scope
    for (int32_t type = 0; type < 100; ++type) {
      // The thread only posts. InvokeMethod itself runs in the posted task, on the thread that
      // drains the task runner.
      host.taskRunner().PostTask([this, type] {
        plugin.interactive_.InvokeMethod("onListener", EncodableMap{{"type", type}});
      });
    }
  });
  // After the join, all 100 tasks have been posted, so what remains is to run the event loop until
  // they are handled.
  library.join();
  ASSERT_TRUE(QtTestApplication::processUntil([&] { return received.size() == 100; }));
  // Each value was posted in ascending order, so position i must hold i; a swapped pair would show
  // up here.
  for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(received[static_cast<size_t>(i)], i);
  EXPECT_TRUE(onMainThread);

  std::vector<std::string> answers;
  // Makes a fresh result for each call, since one result accepts a single answer. All of them
  // append to the same list, which also shows the order of the answers.
  auto record = [&answers] {
    return std::make_unique<MethodResultFunctions>(
        [&answers](const EncodableValue& value) { answers.push_back("success " + ToDebugString(value)); },
        [&answers](const std::string& code, const std::string& message, const EncodableValue& details) {
          answers.push_back("error " + code + " " + message + " " + ToDebugString(details));
        },
        [&answers] { answers.push_back("not implemented"); });
  };
  // 7 is returned as it is, giving "success 7"; -2 is below zero and throws with itself as
  // details, giving "error E negative -2"; "other" is an unknown method, giving "not implemented".
  plugin.interactive_.InvokeMethod("onListener", EncodableMap{{"type", int32_t{7}}}, record());
  plugin.interactive_.InvokeMethod("onListener", EncodableMap{{"type", int32_t{-2}}}, record());
  plugin.interactive_.InvokeMethod("other", EncodableValue(), record());
  ASSERT_TRUE(QtTestApplication::processUntil([&] { return answers.size() == 3; }));
  EXPECT_EQ(answers, (std::vector<std::string>{"success 7", "error E negative -2", "not implemented"}));
}

TEST_F(AppChannelTest, EventStreamListensBeforeLaterCallsAndStopsOnCancel) {
  toolkit::app::EventChannel channel(host.messenger(), QStringLiteral("player/events#1"));
  std::vector<std::string> seen;
  auto subscription = channel.listen(
      [&seen](const EncodableValue& event) { seen.push_back(ToDebugString(event)); },
      [&seen](const PlatformException& error) { seen.push_back("error " + error.code().toStdString()); },
      [&seen] { seen.push_back("done"); });
  // Sent right after listen, without waiting in between. The listen request must still reach the
  // plug-in first, which listeningAtCall confirms.
  auto prepared = player.invokeMethod(QStringLiteral("createUrlPlayer"), EncodableMap{});
  waitFinished(prepared);
  EXPECT_TRUE(plugin.listeningAtCall);
  ASSERT_TRUE(plugin.sink);

  plugin.sink->Success(EncodableMap{{"event", "prepared"}});
  plugin.sink->Error("O-1", "bad");
  ASSERT_TRUE(QtTestApplication::processUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen, (std::vector<std::string>{R"({"event": "prepared"})", "error O-1"}));

  // The raw pointer stays valid until the plug-in handles the cancel request and resets its sink.
  // That takes another turn of the event loop, so the event sent below still goes through a live
  // sink.
  auto* sink = plugin.sink.get();
  subscription->cancel();
  EXPECT_FALSE(subscription->isActive());
  sink->Success("after cancel, before the native side knows");
  ASSERT_TRUE(QtTestApplication::processUntil([&] { return plugin.cancels == 1; }));
  // One more round gives the late event a chance to arrive wrongly; the count must stay at the two
  // events from before the cancel.
  QCoreApplication::processEvents();
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(AppChannelTest, EndOfStreamAndUnservedChannels) {
  toolkit::app::EventChannel channel(host.messenger(), QStringLiteral("player/events#1"));
  bool done = false;
  auto subscription = channel.listen([](const EncodableValue&) {}, nullptr, [&done] { done = true; });
  // The listen request arrives asynchronously, so the sink does not exist right after listen
  // returns.
  ASSERT_TRUE(QtTestApplication::processUntil([&] { return plugin.sink != nullptr; }));
  plugin.sink->EndOfStream();
  ASSERT_TRUE(QtTestApplication::processUntil([&] { return done; }));
  // The end of the stream deactivates the subscription without a call to cancel.
  EXPECT_FALSE(subscription->isActive());

  // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture and needs
  // a static to write to. It is cleared because it would keep its contents if the test ran again
  // in the same process.
  static QStringList warnings;
  warnings.clear();
  const auto previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg) warnings.append(text);
  });
  bool failed = false;
  toolkit::app::EventChannel unserved(host.messenger(), QStringLiteral("sdk/events#session"));
  auto orphan = unserved.listen([](const EncodableValue&) {}, [&failed](const PlatformException&) { failed = true; });
  // The outcome is stored and checked only after the previous message handler is back in place.
  const bool warned = QtTestApplication::processUntil([] { return !warnings.isEmpty(); });
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warned);
  // value(0) gives an empty string if no warning came, so a failure above does not turn into an
  // out-of-range access.
  EXPECT_TRUE(warnings.value(0).contains(QStringLiteral("sdk/events#session")));
  // A channel that nobody serves is reported by the warning alone; the subscriber's error callback
  // stays silent.
  EXPECT_FALSE(failed);
}

TEST(Host, DestroysPluginsBeforeQt) {
  // Earlier tests may have left this true, which would let the test pass without proof.
  TestPlugin::destroyedWhileQtAlive = false;
  {
    QtTestApplication qt;
    // Declared after qt and therefore destroyed before it at the end of the block, taking the
    // plug-in along while the application still exists.
    Host host(qt.application());
    host.registerPlugin(RegisterTestPlugin);
    ASSERT_NE(TestPlugin::instance, nullptr);
    host.start([](Host&) { return std::make_unique<QObject>(); });
  }
  EXPECT_EQ(TestPlugin::instance, nullptr);
  EXPECT_TRUE(TestPlugin::destroyedWhileQtAlive);
}

}  // namespace
}  // namespace toolkit::app
