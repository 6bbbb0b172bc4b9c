// The exported surface: unknown handles, registry behaviour, settings and logging.
#include "velplayer_api.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A value that is never a player: the engine must answer without dereferencing it.
constexpr int64_t kUnknown = 0x5151;

// One row of the table of calls on an unknown handle. Each lambda brings its export's result to
// int64_t, so that integers of different widths and even a returned pointer (as 1 or 0) are
// compared in the same loop. The name only labels a failing row.
struct ExportCase {
    const char* name;
    std::function<int64_t()> call;
    int64_t expected;
};

// Collects log lines; the engine's log callback is process-wide.
struct LogCapture {
    // Guards lines, since the engine may log from threads other than the test's. It is not
    // recursive: code that holds it must not call contains() or reset(), which lock it themselves.
    static inline std::mutex mutex;
    static inline std::vector<std::pair<int32_t, std::string>> lines;

    // The text is copied, so a stored line does not depend on the engine's buffer after the call.
    // A negative length gives an empty string instead of being cast to a huge size.
    static void sink(int32_t level, const char* text, int64_t length)
    {
        std::lock_guard lock(mutex);
        lines.emplace_back(level, std::string(text, length >= 0 ? static_cast<size_t>(length) : 0));
    }
    // Looks for the needle anywhere in a line and ignores the level.
    static bool contains(const std::string& needle)
    {
        std::lock_guard lock(mutex);
        for (const auto& line : lines)
            if (line.second.find(needle) != std::string::npos)
                return true;
        return false;
    }
    // Tests call this right before the step they observe, so that lines from earlier steps cannot
    // satisfy or spoil a check.
    static void reset()
    {
        std::lock_guard lock(mutex);
        lines.clear();
    }
};

// The braces zero every field that is not set here. With externalInput at 1 the player takes its
// data from writeStream; a test below sets it to 0 and expects the same write to be refused.
PlaySession streamInputSession()
{
    PlaySession session{};
    std::strcpy(session.serial, "SN-TEST");
    session.externalInput = 1;
    return session;
}

// Pins the answer of the exports for a handle that was never opened. Calls with a result go
// through the table; setters without one are simply run, and only their output blocks can be
// checked.
TEST(EngineExports, EveryExportAnswersAnUnknownHandleAsDocumented)
{
    // 0.5 here and 7 in position are values the engine would hardly write by chance, so finding
    // them unchanged after the loop shows that an unknown handle leaves the outputs alone.
    float volume = 0.5f;
    int32_t audioInfo[2] = {};
    int64_t position = 7;
    PlaySession session = streamInputSession();
    PlayerSettings settings{};
    PlayerStatus status{};
    VelMediaInfo media{};
    VelVideoFrame frame{};
    const uint8_t data[4] = {0, 0, 0, 1};

    // The answers are not uniform: depending on the export, an unknown handle gives -1001, -1 or
    // 0, so a new row needs its own expected value. The two getAudioVolume rows differ only in the
    // output pointer: a valid one gives 0 and a null one -1001, so the null pointer is reported
    // even though the handle is unknown as well.
    const std::vector<ExportCase> cases = {
        {"SetPlaySession", [&] { return ZU_ROVAR_Velplayer_SetPlaySession(kUnknown, &session); }, -1001},
        {"SetPlaySession null block", [&] { return ZU_ROVAR_Velplayer_SetPlaySession(kUnknown, nullptr); }, -1001},
        {"Play_Live", [] { return ZU_ROVAR_Velplayer_Play_Live(kUnknown); }, -1001},
        {"Stop", [] { return ZU_ROVAR_Velplayer_Stop(kUnknown); }, 0},
        {"Close", [] { return ZU_ROVAR_Velplayer_Close(kUnknown, 0); }, -1001},
        {"SetLatencyType", [] { return ZU_ROVAR_Velplayer_SetLatencyType(kUnknown, 1); }, 0},
        {"Pause", [] { return ZU_ROVAR_Velplayer_Pause(kUnknown, 1, 1); }, -1001},
        {"PauseMs", [] { return ZU_ROVAR_Velplayer_PauseMs(kUnknown, 1); }, -1001},
        {"SeekTo", [] { return ZU_ROVAR_Velplayer_SeekTo(kUnknown, 1000, 0); }, -1001},
        {"Position", [] { return ZU_ROVAR_Velplayer_Position(kUnknown); }, -1001},
        {"setRefer", [] { return ZU_ROVAR_Velplayer_setRefer(kUnknown, "http://x/"); }, 0},
        {"stopCache", [&] { return ZU_ROVAR_Velplayer_stopCache(kUnknown, &position, 0); }, -1},
        {"resumeCache", [] { return ZU_ROVAR_Velplayer_resumeCache(kUnknown); }, -1},
        {"getCacheDuration", [] { return ZU_ROVAR_Velplayer_getCacheDuration(kUnknown); }, -1},
        {"SetMsgCallBack", [] { return ZU_ROVAR_Velplayer_SetMsgCallBack(nullptr, 0, kUnknown); }, -1001},
        {"SetMsgCallBack by user", [] { return ZU_ROVAR_Velplayer_SetMsgCallBack(nullptr, kUnknown, 0); }, -1001},
        {"SetVelVideoFrameCallBack", [] { return ZU_ROVAR_Velplayer_SetVelVideoFrameCallBack(kUnknown, nullptr, 0); },
         0},
        {"SetBDCallBack", [] { return ZU_ROVAR_Velplayer_SetBDCallBack(kUnknown, 5, nullptr, 0); }, -1001},
        {"SetPXPlayStateCallBack", [] { return ZU_ROVAR_Velplayer_SetPXPlayStateCallBack(kUnknown, 2, nullptr); },
         -1001},
        {"SetVelPacketCallBack", [] { return ZU_ROVAR_Velplayer_SetVelPacketCallBack(kUnknown, nullptr, 0); }, -1001},
        {"PlaySound", [] { return ZU_ROVAR_Velplayer_PlaySound(kUnknown); }, -1001},
        {"StopSound", [] { return ZU_ROVAR_Velplayer_StopSound(kUnknown); }, -1001},
        {"setAudioVolume", [] { return ZU_ROVAR_Velplayer_setAudioVolume(kUnknown, 0.3f); }, 0},
        {"getAudioVolume", [&] { return ZU_ROVAR_Velplayer_getAudioVolume(kUnknown, &volume); }, 0},
        {"getAudioVolume null out", [] { return ZU_ROVAR_Velplayer_getAudioVolume(kUnknown, nullptr); }, -1001},
        {"getAudioInfo", [&] { return ZU_ROVAR_Velplayer_getAudioInfo(kUnknown, audioInfo); }, -1},
        {"getAudioVolumeHeight", [] { return int64_t{ZU_ROVAR_Velplayer_getAudioVolumeHeight(kUnknown)}; }, 0},
        {"Snap", [] { return ZU_ROVAR_Velplayer_Snap(kUnknown, "/tmp/never.jpg"); }, -1001},
        {"getVideoFrame", [&] { return int64_t{ZU_ROVAR_Velplayer_getVideoFrame(kUnknown, &frame)}; }, -1},
        {"getCurrentStreamTime", [] { return ZU_ROVAR_Velplayer_getCurrentStreamTime(kUnknown); }, -1},
        {"getHwDecoderName", [] { return ZU_ROVAR_Velplayer_getHwDecoderName(kUnknown) ? int64_t{1} : int64_t{0}; },
         0},
        {"getAVSync", [] { return ZU_ROVAR_Velplayer_getAVSync(kUnknown); }, 0},
        {"writeStream", [&] { return ZU_ROVAR_Velplayer_writeStream(kUnknown, 1, data, 4, 0, 0, 1, nullptr); }, -1},
        {"initRecorder", [] { return int64_t{ZU_ROVAR_Velplayer_initRecorder(kUnknown, "/tmp/r.mp4", "mp4", nullptr)}; },
         -1},
        {"startRecorder", [] { return int64_t{ZU_ROVAR_Velplayer_startRecorder(kUnknown)}; }, -1},
        {"stopRecorder", [] { return int64_t{ZU_ROVAR_Velplayer_stopRecorder(kUnknown)}; }, -1},
    };
    // EXPECT rather than ASSERT, so one wrong answer does not hide those of the later rows.
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.name;
    EXPECT_EQ(volume, 0.5f);
    EXPECT_EQ(position, 7);

    // Setters without a result change nothing and must not crash.
    ZU_ROVAR_Velplayer_setPlayBackRate(kUnknown, 2.0f);
    ZU_ROVAR_Velplayer_setPlayMode(kUnknown, 3);
    ZU_ROVAR_Velplayer_setStreamType(kUnknown, 1);
    ZU_ROVAR_Velplayer_inBackGround(kUnknown, 1);
    ZU_ROVAR_Velplayer_enableBufferingLogic(kUnknown, 0);
    ZU_ROVAR_Velplayer_setPreviewDuration(kUnknown, 3000);
    ZU_ROVAR_Velplayer_set(kUnknown, &settings);
    ZU_ROVAR_Velplayer_getSettings(kUnknown, &settings);
    ZU_ROVAR_Velplayer_setDecryptKey(kUnknown, "secret", nullptr, 1, nullptr);
    ZU_ROVAR_Velplayer_setTransport(kUnknown, 1);
    ZU_ROVAR_Velplayer_setHeaders(kUnknown, "X: y");
    ZU_ROVAR_Velplayer_setCacheFilePath(kUnknown, "/tmp/c", 1, 2);
    ZU_ROVAR_Velplayer_setShared(kUnknown, 0, 1, "name", 9);
    ZU_ROVAR_Velplayer_addToGroup(kUnknown, 4);
    ZU_ROVAR_Velplayer_removeGroup(kUnknown);
    ZU_ROVAR_Velplayer_setAudioSourceCallback(kUnknown, nullptr, 0, 0, nullptr, 0);
    ZU_ROVAR_Velplayer_enableAnalyzeSei(kUnknown, 1, 1);
    ZU_ROVAR_Velplayer_resetAudioRender(kUnknown);
    ZU_ROVAR_Velplayer_setView(kUnknown, nullptr);
    ZU_ROVAR_Velplayer_releaseVideoFrame(kUnknown, &frame);
    ZU_ROVAR_Velplayer_halfDisplay(kUnknown, 1);
    ZU_ROVAR_Velplayer_getMediaInfo(kUnknown, &media);
    ZU_ROVAR_Velplayer_getStatus(kUnknown, &status);
    ZU_ROVAR_Velplayer_setRenderless(kUnknown, 1);
    ZU_ROVAR_Velplayer_rotate(kUnknown, 90.0f, 0, 0, 1);
    ZU_ROVAR_Velplayer_setTranslate(kUnknown, 1, 1);
    ZU_ROVAR_Velplayer_setDisplayMode(kUnknown, 1);
    ZU_ROVAR_Velplayer_clear(kUnknown);
    // Both blocks started zeroed, so a zero here means that the getter did not fill in this field,
    // such as with the 5000 an open player reports as its maxCacheTime.
    EXPECT_EQ(status.maxCacheTime, 0);
    EXPECT_EQ(media.width, 0);
}

// Covers the calls that need no player, and the remux and hls families with a null handle.
TEST(EngineExports, LibraryCallsAndFamiliesWithoutAHandle)
{
    EXPECT_EQ(ZU_ROVAR_Velplayer_Init(), 0);
    EXPECT_EQ(ZU_ROVAR_Velplayer_Cleanup(), 0);
    EXPECT_EQ(ZU_ROVAR_Velplayer_GetLibraryInfo(nullptr), -1001);
    LibraryInfo info;
    // Filled with a nonzero byte, so the string comparisons succeed only if the call writes both
    // texts together with their terminators.
    std::memset(&info, 'x', sizeof info);
    EXPECT_EQ(ZU_ROVAR_Velplayer_GetLibraryInfo(&info), 0);
    EXPECT_STREQ(info.version, "0.0.0.0");
    EXPECT_STREQ(info.name, "velplayer");
    ZU_ROVAR_VELPLAYER_SetTransportLog();
    ZU_ROVAR_Velplayer_SetLogPrint();
    ZU_ROVAR_Velplayer_closeIosAudioDevice();

    // The 32-bit tick moves forward.
    const uint32_t first = static_cast<uint32_t>(now());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The difference is taken unsigned and then read as signed, so it survives a wrap of the tick:
    // from 0xFFFFFFFF to 1 it is 2, which is still positive. Comparing the two ticks directly
    // would fail there.
    EXPECT_GT(static_cast<int32_t>(static_cast<uint32_t>(now()) - first), 0);

    // A missing session gives the error code as the return value, not 0, so a caller has to check
    // for negative results too.
    EXPECT_EQ(ZU_ROVAR_Velplayer_Open(nullptr, "sid"), -1001);

    EXPECT_EQ(ZU_ROVAR_Trancode_startRemux(nullptr, "in", 0, 1, nullptr, 0, "out", nullptr, 0), -1);
    EXPECT_EQ(ZU_ROVAR_Transcode_stopRemux(nullptr), -1);
    EXPECT_EQ(ZU_ROVAR_Transcode_close(nullptr), -1);

    int64_t pos = 0;
    int64_t duration = 0;
    EXPECT_EQ(hls_pos_get(nullptr, &pos, &duration), -1);
    EXPECT_EQ(hls_cache_duration(nullptr), -1);
    EXPECT_EQ(hls_seek(nullptr, 0, 0), -1);
    // This one answers a yes-or-no question, so a null handle gives 0 where the other hls calls
    // give -1.
    EXPECT_EQ(hls_has_stream(nullptr), 0);
    EXPECT_EQ(hls_stop_cache(nullptr, &pos, 0), -1);
    EXPECT_EQ(hls_resume_cache(nullptr), -1);
}

// Follows one handle through its whole life. Close must deliver the destruction message once and
// return 0, and after that the handle must behave like one that was never opened.
TEST(EngineExports, CloseRemovesTheHandleOnceAndReportsDestruction)
{
    PlaySession session = streamInputSession();
    const int64_t h = ZU_ROVAR_Velplayer_Open(&session, nullptr);
    ASSERT_NE(h, 0);

    // Static, so that the lambda can use them without a capture and still convert to a plain
    // function pointer.
    static std::atomic<int> destroyed{0};
    static std::atomic<int64_t> destroyedHandle{0};
    // The initialiser of a static runs once per process, so a repeated run of this test needs the
    // count set back.
    destroyed = 0;
    auto callback = [](int64_t handle, int64_t code, int64_t, int64_t, int64_t user) {
        // Play_Live and Close may send other messages, so only the destruction code with this
        // test's own user value is counted.
        if (code == -979 && user == 77) {
            destroyedHandle = handle;
            ++destroyed;
        }
    };
    EXPECT_EQ(ZU_ROVAR_Velplayer_SetMsgCallBack(callback, 77, h), 0);
    EXPECT_EQ(ZU_ROVAR_Velplayer_Play_Live(h), 0);
    EXPECT_EQ(ZU_ROVAR_Velplayer_Close(h, 0), 0);
    // Read straight after Close without any waiting: the message has to be delivered before Close
    // returns, not some time later.
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(destroyedHandle.load(), h);
    // The first Close took the handle out of the registry, so the second gets the answer for an
    // unknown handle.
    EXPECT_EQ(ZU_ROVAR_Velplayer_Close(h, 0), -1001);
    EXPECT_EQ(ZU_ROVAR_Velplayer_Position(h), -1001);
}

// With a handle of 0, the second argument does two jobs: it selects the player, and it is still
// passed back to the callback as the user value. That is why the callback must see h as its user.
TEST(EngineExports, MessageCallbackWithZeroHandleTakesTheUserValueAsHandle)
{
    PlaySession session = streamInputSession();
    const int64_t h = ZU_ROVAR_Velplayer_Open(&session, "sid");
    ASSERT_NE(h, 0);
    static std::atomic<int64_t> seenUser{0};
    auto callback = [](int64_t, int64_t code, int64_t, int64_t, int64_t user) {
        if (code == -979)
            seenUser = user;
    };
    EXPECT_EQ(ZU_ROVAR_Velplayer_SetMsgCallBack(callback, h, 0), 0);
    EXPECT_EQ(ZU_ROVAR_Velplayer_Close(h, 0), 0);
    EXPECT_EQ(seenUser.load(), h);
}

// A field set to -1000 asks for its default. The test reads a fresh player's settings, then sends
// blocks full of markers and checks what each field turned into.
TEST(EngineExports, SettingsTakeTheirDefaultsForTheMarker)
{
    PlaySession session = streamInputSession();
    const int64_t h = ZU_ROVAR_Velplayer_Open(&session, "sid");
    ASSERT_NE(h, 0);

    PlayerSettings initial{};
    ZU_ROVAR_Velplayer_getSettings(h, &initial);
    EXPECT_EQ(initial.minCacheTime, 300);
    // A fresh player holds 2000 here, but sending the marker gives 1000 further down. The starting
    // values and the marker's defaults are separate sets, so changing one does not change the
    // other.
    EXPECT_EQ(initial.roveve_buffering_max_time, 2000);
    EXPECT_EQ(initial.roveve_use_hls_discontinuity, 1);

    struct Row {
        int32_t cacheByPacketCount;
        float rate;
        int32_t expectedMinCache;
    };
    // The second row shows that a rate of 0 also falls back to 2.0. In the third, the cache is
    // counted in packets, and the default minimum becomes 6 instead of 300.
    for (const Row row : {Row{0, -1000.0f, 300}, Row{0, 0.0f, 300}, Row{1, -1000.0f, 6}}) {
        PlayerSettings in;
        int32_t fields[21];
        for (auto& f : fields)
            f = -1000;
        // The fill treats the block as 21 four-byte fields. When the struct gains or loses a
        // field, the build stops here until the array and the expectations are adapted.
        static_assert(sizeof fields == sizeof in);
        std::memcpy(&in, fields, sizeof in);
        in.cacheByPacketCount = row.cacheByPacketCount;
        // The fill left the bits of the integer -1000 in this float, which read as a NaN and not
        // as -1000.0f. The rate therefore has to be assigned by name, after the copy.
        in.speedUpRate = row.rate;
        in.fastProbe = 0;
        // -5 is negative but not the marker. For this field and useIpv4 the result must be 0, so
        // other negative values are not kept either.
        in.roveve_reopen_time = -5;
        in.useIpv4 = -5;
        ZU_ROVAR_Velplayer_set(h, &in);
        PlayerSettings out{};
        ZU_ROVAR_Velplayer_getSettings(h, &out);
        EXPECT_EQ(out.minCacheTime, row.expectedMinCache);
        EXPECT_EQ(out.maxCacheTime, 5000);
        EXPECT_EQ(out.speedUpEnabled, 0);
        EXPECT_EQ(out.speedUpThreshold, 10000);
        EXPECT_FLOAT_EQ(out.speedUpRate, 2.0f);
        EXPECT_EQ(out.lagReconnectEnabled, 0);
        EXPECT_EQ(out.lagReconnectLimit, 20000);
        EXPECT_EQ(out.startLateDrop, 0);
        EXPECT_EQ(out.lateDropTime, 2000);
        EXPECT_EQ(out.openTimeout, 0);
        EXPECT_EQ(out.roveve_skip_detect_fullstreaminfo, 0);
        EXPECT_EQ(out.roveve_buffering_first, 300);
        EXPECT_EQ(out.roveve_buffering_max_time, 1000);
        EXPECT_EQ(out.roveve_reopen_time, 0);
        EXPECT_EQ(out.useIpv4, 0);
        // Fields without a default keep what the caller gave.
        EXPECT_EQ(out.maxAnalyzeDuration, -1000);
        EXPECT_EQ(out.roveve_use_hls_discontinuity, -1000);
    }

    PlayerStatus status{};
    ZU_ROVAR_Velplayer_getStatus(h, &status);
    EXPECT_EQ(status.recorded, 0);
    EXPECT_EQ(status.streamType, 2);
    // The status has to show the settings as they were resolved, not the markers: the 5000 and
    // 2000 are the defaults taken in the last pass of the loop.
    EXPECT_EQ(status.maxCacheTime, 5000);
    EXPECT_EQ(status.lateDropTime, 2000);
    EXPECT_EQ(ZU_ROVAR_Velplayer_Close(h, 0), 0);
}

// The handle is valid here, so a refusal comes from the arguments or the state of the player and
// not from the lookup.
TEST(EngineExports, StreamInputRefusesUnknownTypesAndDeltaFramesFirst)
{
    PlaySession session = streamInputSession();
    const int64_t h = ZU_ROVAR_Velplayer_Open(&session, "sid");
    ASSERT_NE(h, 0);
    const uint8_t data[8] = {0, 0, 0, 1, 0x65, 0, 0, 0};
    // These types are refused although the key flag, the second to last argument, is 1.
    for (uint32_t type : {0u, 10u})
        EXPECT_EQ(ZU_ROVAR_Velplayer_writeStream(h, type, data, 8, 0, 0, 1, nullptr), -1) << type;
    // Type 1 with the key flag at 0: as the very first input, a frame that is not a key frame is
    // refused.
    EXPECT_EQ(ZU_ROVAR_Velplayer_writeStream(h, 1, data, 8, 0, 0, 0, nullptr), -1);

    PlaySession noInput = streamInputSession();
    noInput.externalInput = 0;
    const int64_t other = ZU_ROVAR_Velplayer_Open(&noInput, "sid");
    // Type and flag are fine this time. What is missing is the external input, which this session
    // did not ask for.
    EXPECT_EQ(ZU_ROVAR_Velplayer_writeStream(other, 1, data, 8, 0, 0, 1, nullptr), -1);

    // The order of these four calls matters. Pausing with a last argument of 0 is refused, and so
    // is resuming, with (0, 1), while nothing is paused. After (1, 1) has been accepted, the same
    // (0, 1) call returns 1.
    EXPECT_EQ(ZU_ROVAR_Velplayer_Pause(h, 1, 0), -1);
    EXPECT_EQ(ZU_ROVAR_Velplayer_Pause(h, 0, 1), -1);
    EXPECT_EQ(ZU_ROVAR_Velplayer_Pause(h, 1, 1), 1);
    EXPECT_EQ(ZU_ROVAR_Velplayer_Pause(h, 0, 1), 1);
    // The name is available although no frame has been accepted yet.
    EXPECT_STREQ(ZU_ROVAR_Velplayer_getHwDecoderName(h), "ffmpeg.mediacodec");
    EXPECT_EQ(ZU_ROVAR_Velplayer_Close(h, 0), 0);
    EXPECT_EQ(ZU_ROVAR_Velplayer_Close(other, 0), 0);
}

// No export reads the membership back, so the test takes it from the log: adding twice must
// produce the "already in group" line, and adding after a removal must not.
TEST(EngineExports, GroupMembershipCanBeLeftAndJoinedAgain)
{
    PlaySession session = streamInputSession();
    const int64_t h = ZU_ROVAR_Velplayer_Open(&session, "sid");
    ASSERT_NE(h, 0);
    ZU_ROVAR_Velplayer_setLogCallBack(&LogCapture::sink);
    // The threshold is 0 so that the line is caught whatever its level.
    ZU_ROVAR_Velplayer_setLog(1, 0);
    LogCapture::reset();
    ZU_ROVAR_Velplayer_addToGroup(h, 31);
    ZU_ROVAR_Velplayer_addToGroup(h, 31);
    EXPECT_TRUE(LogCapture::contains("already in group"));
    ZU_ROVAR_Velplayer_removeGroup(h);
    // The second removal finds no membership left and has to be harmless.
    ZU_ROVAR_Velplayer_removeGroup(h);
    // Drops the line of the duplicate add above, which would otherwise make the last check fail.
    LogCapture::reset();
    ZU_ROVAR_Velplayer_addToGroup(h, 31);
    EXPECT_FALSE(LogCapture::contains("already in group"));
    // The callback and level are process-wide, so they are put back here or later tests would go
    // on filling LogCapture.
    ZU_ROVAR_Velplayer_setLog(0, 2);
    ZU_ROVAR_Velplayer_setLogCallBack(nullptr);
    EXPECT_EQ(ZU_ROVAR_Velplayer_Close(h, 0), 0);
}

// Three checks in a row on the same sink: lines under the threshold are dropped, the decryption
// key stays out of the log, and nothing arrives once logging is off.
TEST(EngineExports, LogLevelsAndTheHostCallback)
{
    ZU_ROVAR_Velplayer_setLogCallBack(&LogCapture::sink);
    ZU_ROVAR_Velplayer_setLog(1, 2);
    LogCapture::reset();
    ZU_ROVAR_Velplayer_removeGroup(kUnknown);  // a level-1 line, then a level-3 miss
    {
        // Held while the list is walked. The block has to end before contains() below, which takes
        // the same mutex and would otherwise deadlock.
        std::lock_guard lock(LogCapture::mutex);
        // Without a line the loop would pass without having checked anything.
        ASSERT_FALSE(LogCapture::lines.empty());
        for (const auto& [level, text] : LogCapture::lines) {
            EXPECT_GE(level, 2) << text;
            // With a callback there is no time/thread prefix: the tag comes first.
            EXPECT_EQ(text.rfind("[Velplayer]", 0), 0u) << text;
        }
    }
    EXPECT_TRUE(LogCapture::contains("has not findPlayer:20817"));

    // The decryption key never reaches the log.
    LogCapture::reset();
    // Lowered to 0, so a key written at a low level would be caught too.
    ZU_ROVAR_Velplayer_setLog(1, 0);
    PlaySession session = streamInputSession();
    const int64_t h = ZU_ROVAR_Velplayer_Open(&session, "sid");
    ZU_ROVAR_Velplayer_setDecryptKey(h, "TOPSECRETKEY", nullptr, 2, nullptr);
    EXPECT_FALSE(LogCapture::contains("TOPSECRETKEY"));
    EXPECT_EQ(ZU_ROVAR_Velplayer_Close(h, 0), 0);

    LogCapture::reset();
    // With the first argument at 0, logging is off as a whole, so even a threshold of 0 lets
    // nothing through.
    ZU_ROVAR_Velplayer_setLog(0, 0);
    ZU_ROVAR_Velplayer_Position(kUnknown);
    EXPECT_TRUE(LogCapture::lines.empty());
    ZU_ROVAR_Velplayer_setLogCallBack(nullptr);
}

}  // namespace
