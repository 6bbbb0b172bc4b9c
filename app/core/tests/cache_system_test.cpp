// The settings cache file: default bytes, version replacement, corrupt files.
#include "qt_test_env.h"
#include "core/services/app_config.h"
#include "core/services/app_paths.h"
#include "core/services/cache_system.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kelvo;

namespace {

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  AppPaths::makePrivateDir(AppPaths::dataDir());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class CacheSystemTest : public ::testing::Test {
protected:
  void SetUp() override { kelvo::testing::resetAppState(); }
  void load() {
    QFuture<void> loaded = CacheSystem::_getInstance().loadCacheInfo();
    ASSERT_TRUE(kelvo::testing::waitFor(loaded));
    loaded.waitForFinished();
  }
  QString path() const { return AppPaths::dataDir() + "/cacheInfo.json"; }
};

const QRegularExpression defaultsPattern(QStringLiteral(
    "^\\{\"version\":\"1\\.7\\.0\",\"user\":\\{\"userId\":(\\d+),\"presonalRoomId\":\\d+,\"nickname\":\"(\\d+)\"\\},"
    "\"setting\":\\{\"enableCamera\":true,\"enableMic\":true,\"enableLoudSpeaker\":true,\"enableCameraFlipX\":true\\},"
    "\"debugParam\":\\{\"liveResolution\":0,\"screenCaptureResolution\":0,\"videoProfile\":9,\"environment\":0,"
    "\"sdkLogLevel\":2,\"vendorLogLevel\":2,\"vendor\":1,\"isShowStreamStatus\":false,\"enableFec\":false,"
    "\"enablePushRTMP\":true,\"enableCameraTimeStamp\":false,\"decoder\":0,\"encoder\":0\\}\\}$"));

}  // namespace

TEST_F(CacheSystemTest, FirstStartWritesTheDefaultBytes) {
  load();
  EXPECT_EQ(AppConfig::cacheInfoPath, path());
  const QByteArray bytes = readFile(path());
  const auto match = defaultsPattern.match(QString::fromUtf8(bytes));
  ASSERT_TRUE(match.hasMatch()) << bytes.constData();
  EXPECT_EQ(match.captured(1), match.captured(2));
  EXPECT_LT(match.captured(1).toLongLong(), 99999999);

  // A second load leaves the file alone; a change rewrites only that value.
  writeFile(path(), "not even json");
  load();
  EXPECT_EQ(readFile(path()), "not even json");
  CacheSystem::_getInstance().cacheModel().debugParam.environment = EnvironmentType::test;
  CacheSystem::_getInstance().saveCacheInfo();
  QByteArray expected = bytes;
  expected.replace("\"environment\":0", "\"environment\":1");
  EXPECT_EQ(readFile(path()), expected);
}

TEST_F(CacheSystemTest, KeepsAFileOfThisVersion) {
  const QByteArray stored =
      "{\"version\":\"1.7.0\",\"user\":{\"userId\":5,\"presonalRoomId\":6,\"nickname\":\"Ann\"},"
      "\"setting\":{\"enableCamera\":false,\"enableMic\":true,\"enableLoudSpeaker\":false,\"enableCameraFlipX\":true},"
      "\"debugParam\":{\"liveResolution\":1,\"screenCaptureResolution\":0,\"videoProfile\":15,\"environment\":1,"
      "\"sdkLogLevel\":0,\"vendorLogLevel\":3,\"vendor\":0,\"isShowStreamStatus\":true,\"enableFec\":false,"
      "\"enablePushRTMP\":false,\"enableCameraTimeStamp\":true,\"decoder\":1,\"encoder\":2}}";
  writeFile(path(), stored);
  load();
  const CacheModel& model = CacheSystem::_getInstance().cacheModel();
  EXPECT_EQ(model.user.nickname, "Ann");
  EXPECT_FALSE(model.setting.enableCamera);
  EXPECT_EQ(model.debugParam.videoProfile, 15);
  EXPECT_EQ(model.debugParam.sdkLogLevel, SDKLogLevelType::none);
  EXPECT_EQ(readFile(path()), stored);
  EXPECT_EQ(QByteArray::fromStdString(model.toJson().dump()), stored);
}

namespace {

const QByteArray validFile =
    "{\"version\":\"1.7.0\",\"user\":{\"userId\":5,\"presonalRoomId\":6,\"nickname\":\"Ann\"},"
    "\"setting\":{\"enableCamera\":true,\"enableMic\":false,\"enableLoudSpeaker\":true,\"enableCameraFlipX\":true},"
    "\"debugParam\":{\"liveResolution\":1,\"screenCaptureResolution\":0,\"videoProfile\":9,\"environment\":1,"
    "\"sdkLogLevel\":2,\"vendorLogLevel\":2,\"vendor\":1,\"isShowStreamStatus\":false,\"enableFec\":false,"
    "\"enablePushRTMP\":true,\"enableCameraTimeStamp\":false,\"decoder\":0,\"encoder\":0}}";

QByteArray variant(const char* from, const char* to) { return QByteArray(validFile).replace(from, to); }

}  // namespace

TEST_F(CacheSystemTest, ReplacesOtherVersionsAndUndecodableFilesWithDefaults) {
  const std::vector<std::pair<const char*, QByteArray>> cases = {
      {"other version", variant("\"1.7.0\"", "\"1.6.9\"")},
      {"no version", variant("\"version\":\"1.7.0\",", "")},
      {"not json", "{\"version\":\"1.7.0\",\"user\":"},
      {"empty", ""},
      {"not an object", "[1,2]"},
  };
  for (const auto& [name, bytes] : cases) {
    kelvo::testing::resetAppState();
    writeFile(path(), bytes);
    load();
    ASSERT_TRUE(CacheSystem::_getInstance().isLoaded()) << name;
    EXPECT_TRUE(defaultsPattern.match(QString::fromUtf8(readFile(path()))).hasMatch()) << name;
    EXPECT_NE(CacheSystem::_getInstance().cacheModel().user.userId, 5) << name;
  }
}

TEST_F(CacheSystemTest, AnUnreadableValueTakesItsDefaultAloneAndTheFileIsMended) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QByteArray mended;  // the file as written back
  };
  const std::vector<Case> cases = {
      {"environment out of range", variant("\"environment\":1", "\"environment\":2"),
       variant("\"environment\":1", "\"environment\":0")},
      {"negative log level", variant("\"sdkLogLevel\":2", "\"sdkLogLevel\":-1"), validFile},
      {"profile out of range", variant("\"videoProfile\":9", "\"videoProfile\":16"), validFile},
      {"text for a switch", variant("\"enableMic\":false", "\"enableMic\":\"false\""),
       variant("\"enableMic\":false", "\"enableMic\":true")},
      {"double for an index", variant("\"vendor\":1", "\"vendor\":1.0"), validFile},
      {"missing key", variant("\"enableFec\":false,", ""), validFile},
      {"integer beyond 32 bits", variant("\"decoder\":0", "\"decoder\":4294967296"), validFile},
      {"missing nickname", variant(",\"nickname\":\"Ann\"", ""), variant("\"Ann\"", "\"5\"")},
      {"missing debug object", variant(",\"debugParam\":{", ",\"other\":{"),
       variant("\"liveResolution\":1", "\"liveResolution\":0").replace("\"environment\":1", "\"environment\":0")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kelvo::testing::resetAppState();
    writeFile(path(), c.bytes);
    load();
    const CacheModel& model = CacheSystem::_getInstance().cacheModel();
    EXPECT_EQ(model.user.userId, 5);
    EXPECT_EQ(model.user.presonalRoomId, 6);
    EXPECT_EQ(readFile(path()), c.mended);
  }
  // The environment chosen survives a bad value elsewhere.
  kelvo::testing::resetAppState();
  writeFile(path(), variant("\"vendor\":1", "\"vendor\":9"));
  load();
  EXPECT_EQ(CacheSystem::_getInstance().cacheModel().debugParam.environment, EnvironmentType::test);
  EXPECT_EQ(CacheSystem::_getInstance().cacheModel().user.nickname, "Ann");
}

TEST_F(CacheSystemTest, SaveBeforeLoadWritesNothing) {
  CacheSystem::_getInstance().saveCacheInfo();
  EXPECT_FALSE(QFile::exists(path()));
}
