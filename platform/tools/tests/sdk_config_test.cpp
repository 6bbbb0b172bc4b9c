// The configuration record's layout and how Init reads its fields.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "kelvo_testing/temporary_directory.h"
#include "log_files.h"
#include "zevo_tools/zevo_sdk.h"

namespace {

using namespace ZEVO::ZEVOSdk;

// Pins the byte layout of the configuration record and checks, through the log line Init writes,
// how its text fields are read. The layout is checked partly at compile time and partly by walking
// the fields in address order. The Init tests fill a record, start the logger in a temporary
// folder and search the single line found there.
static_assert(sizeof(ZEVOSdkConfig) == 744);
static_assert(std::is_standard_layout_v<ZEVOSdkConfig> && std::is_trivially_copyable_v<ZEVOSdkConfig>);

TEST(ZEVOSdkConfig, FieldsSitAtTheirFixedOffsets) {
  ZEVOSdkConfig config{};
  const auto* base = reinterpret_cast<const unsigned char*>(&config);
  const struct {
    const char* field;
    const char* address;
    size_t offset;
    size_t size;
  } fields[] = {
      {"productName", config.productName, 0, sizeof config.productName},
      {"appVersion", config.appVersion, 64, sizeof config.appVersion},
      {"serviceName", config.serviceName, 96, sizeof config.serviceName},
      {"logFolder", config.logFolder, 160, sizeof config.logFolder},
      {"appId", config.appId, 420, sizeof config.appId},
      {"reserved", config.reserved, 484, sizeof config.reserved},
  };
  // Carries the end of one field to the start of the next: 64, 64 + 32 = 96, 96 + 64 = 160, 160 +
  // 260 = 420, 420 + 64 = 484. The last field must end at 744, which rules out tail padding.
  size_t next = 0;
  for (const auto& f : fields) {
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(f.address) - base, static_cast<std::ptrdiff_t>(f.offset))
        << f.field;
    EXPECT_EQ(f.offset, next) << f.field << " leaves a gap";
    next = f.offset + f.size;
  }
  EXPECT_EQ(next, sizeof(ZEVOSdkConfig));
}

TEST(Init, ReadsFieldsFilledToTheLastByteWithoutRunningOver) {
  kelvo::testing::TemporaryDirectory dir("zevo-tools");
  // A folder name that fills logFolder exactly, with no terminator.
  std::string folder = dir.path().string() + "/";
  folder += std::string(sizeof(ZEVOSdkConfig::logFolder) - folder.size(), 'f');
  ASSERT_EQ(folder.size(), 260u);

  // Needs no initialiser: the six fills below cover all 744 bytes. They leave no zero byte in any
  // field, so a reader has to stop at the field's size.
  ZEVOSdkConfig config;
  std::memset(config.productName, 'P', sizeof config.productName);
  std::memset(config.appVersion, 'V', sizeof config.appVersion);
  std::memset(config.serviceName, 'S', sizeof config.serviceName);
  std::memcpy(config.logFolder, folder.data(), folder.size());
  std::memset(config.appId, 'A', sizeof config.appId);
  std::memset(config.reserved, 'R', sizeof config.reserved);
  ASSERT_TRUE(Init(&config));

  ASSERT_TRUE(std::filesystem::is_directory(folder));
  const auto lines = zevo_tools_test::logLinesIn(folder);
  ASSERT_EQ(lines.size(), 1u);
  const std::string& line = lines[0];
  // The space after the 64th letter shows where reading stopped; running on would bring in the R
  // bytes of the next field.
  EXPECT_NE(line.find("app id:" + std::string(64, 'A') + " "), std::string::npos) << line;
  EXPECT_NE(line.find("version:" + std::string(32, 'V') + " "), std::string::npos) << line;
  EXPECT_NE(line.find("product:" + std::string(64, 'P') + " "), std::string::npos) << line;
  EXPECT_NE(line.find("service:" + std::string(64, 'S') + " "), std::string::npos) << line;
  EXPECT_EQ(line.find('R'), std::string::npos) << line;
}

TEST(Init, KeepsPercentSignsOfTheAppIdAsText) {
  kelvo::testing::TemporaryDirectory dir("zevo-tools");
  auto config = zevo_tools_test::configWithFolder(dir.path().string());
  // These would act as directives if the app id became part of a format string.
  std::strcpy(config.appId, "app%s%n%d");
  std::strcpy(config.appVersion, "1.2.3");
  ASSERT_TRUE(Init(&config));
  const auto lines = zevo_tools_test::logLinesIn(dir.path());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("app id:app%s%n%d version:1.2.3 "), std::string::npos) << lines[0];
}

}  // namespace
