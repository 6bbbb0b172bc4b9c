// The start-up record's bytes.
#include "sdk_config_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vantro_common_plugin {
namespace {

std::string Field(const char* bytes, size_t size) { return std::string(bytes, strnlen(bytes, size)); }

TEST(SdkConfigRecord, FieldsSitAtTheirOffsetsCutAndZeroTerminated) {
  const std::string version(40, 'v');
  const ZEVO::ZEVOSdk::ZEVOSdkConfig config = BuildSdkConfig("app%s%n", version, "/data/TarnVideoCloud/logs");
  const auto* bytes = reinterpret_cast<const char*>(&config);
  EXPECT_EQ(Field(bytes + 0, 64), "demo");
  EXPECT_EQ(Field(bytes + 64, 32), std::string(31, 'v')) << "cut to the field less one byte";
  EXPECT_EQ(bytes[64 + 31], '\0');
  EXPECT_EQ(Field(bytes + 96, 64), "demo");
  EXPECT_EQ(Field(bytes + 160, 260), "/data/TarnVideoCloud/logs");
  EXPECT_EQ(Field(bytes + 420, 64), "app%s%n") << "stored as sent";
  // Everything after each text is zero, the last field included.
  for (const auto& [offset, size] : {std::pair<size_t, size_t>{0, 64}, {96, 64}, {160, 260}, {420, 64}, {484, 260}}) {
    for (size_t i = strnlen(bytes + offset, size); i < size; ++i) {
      ASSERT_EQ(bytes[offset + i], '\0') << "offset " << offset + i;
    }
  }
}

TEST(SdkConfigRecord, LogFolderMustFitWithItsTerminator) {
  EXPECT_TRUE(FitsLogFolder(std::string(259, 'a')));
  EXPECT_FALSE(FitsLogFolder(std::string(260, 'a')));
}

}  // namespace
}  // namespace vantro_common_plugin
