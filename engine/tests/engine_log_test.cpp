// engineLog without a host callback: prefixed lines on the debugger output (stderr).
#include "foundation/engine_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// Checks both outputs of engineLog: stderr without a callback, and the callback when one is set.
// The log settings outlive a test, so each one sets what it needs and switches logging off at the
// end.
TEST(EngineLog, LinesWithoutACallbackCarryTimeAndThreadPrefix)
{
    vel::setLogCallback(nullptr);
    vel::setLogEnabled(true, 2);
    testing::internal::CaptureStderr();
    // Level 1 is below the threshold of 2 and is dropped, while level 3 passes.
    vel::engineLog(1, "%s dropped\n", "[Test]");
    vel::engineLog(3, "%s kept %d\n", "[Test]", 5);
    const std::string out = testing::internal::GetCapturedStderr();
    vel::setLogEnabled(false, 2);
    EXPECT_EQ(out.find("dropped"), std::string::npos);
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(^\[\d{16,}\]\[\d+\] \[Test\] kept 5\n$)"))) << out;
}

TEST(EngineLog, LongLinesAreTruncatedToTheBuffer)
{
    static std::string captured;
    static int64_t capturedLength = 0;
    vel::setLogCallback([](int32_t, const char* text, int64_t length) {
        captured = text;
        capturedLength = length;
    });
    vel::setLogEnabled(true, 0);
    const std::string longText(2000, 'x');
    vel::engineLog(2, "%s %s", "[Test]", longText.c_str());
    vel::setLogEnabled(false, 2);
    vel::setLogCallback(nullptr);
    // The line would be 2007 characters long. Assigning from text stops at the terminator, so this
    // also shows that one follows character 511.
    EXPECT_EQ(captured.size(), 511u);
    EXPECT_EQ(capturedLength, 511);
}

}  // namespace
