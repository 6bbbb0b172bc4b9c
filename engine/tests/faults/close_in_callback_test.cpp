// A host that closes its player from inside the engine's own callbacks, as the
// obvious host does on the end of the stream, or from its own thread at any
// moment of the opening: no crash, no callback after the close returned, and
// every thread and download of the player ends.
#include "faults/fault_media.h"
#include "velplayer_api.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace vel::test {
namespace {

using namespace std::chrono_literals;
using kelvo::testing::Fault;
using kelvo::testing::FaultRule;

// Closes players from inside each kind of callback and from the host's own thread, then checks
// that nothing of them lives on. A ClosingHost is registered as the callbacks' user value, closes
// its player at a chosen trigger and counts what arrives afterwards. The fixture shares one fault
// server and a thread count taken after a first player was closed; each case must return to that
// count and cause no further requests. The value here is the trigger for the frame callback, which
// has no message code of its own.
constexpr int64_t kFrameCallback = 0;

// Closes the player on the first callback of its trigger and notes whatever
// comes after the close returned.
struct ClosingHost {
    explicit ClosingHost(int64_t code) : trigger(code) {}

    // The exchange lets one caller through, even if callbacks arrive on several threads or again
    // from within Stop or Close. The closed flag is set last, so messages sent while Close is
    // still running, such as the one about destruction, do not count as late.
    void closeOnce(int64_t h)
    {
        if (closing.exchange(true))
            return;
        // A host stops and closes, as the player SDK's release does.
        stopResult = ZU_ROVAR_Velplayer_Stop(h);
        closeResult = ZU_ROVAR_Velplayer_Close(h, 0);
        closed = true;
    }
    // The user value is the host's address, so the host must outlive the player's callbacks. Until
    // the close has returned, messages other than the trigger are ignored; after it, any message
    // is an error.
    static void message(int64_t h, int64_t code, int64_t, int64_t, int64_t user)
    {
        auto* self = reinterpret_cast<ClosingHost*>(user);
        if (self->closed)
            ++self->afterClose;
        else if (code == self->trigger)
            self->closeOnce(h);
    }
    // Frames come without a handle, so the stored one is used. It must be set before this callback
    // is registered.
    static void frame(const VelVideoFrame*, int64_t user)
    {
        auto* self = reinterpret_cast<ClosingHost*>(user);
        if (self->closed)
            ++self->afterClose;
        else if (self->trigger == kFrameCallback)
            self->closeOnce(self->handle);
    }

    const int64_t trigger;
    int64_t handle = 0;
    std::atomic<bool> closing{false};
    std::atomic<bool> closed{false};
    // Both results start at 1, so a check for 0 cannot pass unless the call was really made.
    std::atomic<int64_t> stopResult{1};
    std::atomic<int64_t> closeResult{1};
    std::atomic<int> afterClose{0};
};

// Polls instead of waiting without end, so a callback that never comes fails the test at the
// deadline rather than hanging it.
bool eventually(const std::atomic<bool>& flag, std::chrono::seconds limit = 120s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!flag) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class CloseInCallback : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ZU_ROVAR_Velplayer_Init();
        media_ = new FaultMedia();
        // The process-wide parts (the shared audio device, the registry's close
        // finisher) start with the first player and its first close from a
        // callback, and stay: they are part of the baseline.
        ClosingHost host(VEL_MSG_AUDIO_START);
        host.handle = ZU_ROVAR_Velplayer_OpenHls(media_->url(FaultMedia::kVod).c_str(), nullptr, 0, nullptr, nullptr, 0,
                                                 "sid");
        ZU_ROVAR_Velplayer_SetMsgCallBack(&ClosingHost::message, reinterpret_cast<int64_t>(&host), host.handle);
        ZU_ROVAR_Velplayer_Play_Live(host.handle);
        eventually(host.closed);
        // A living process has at least one thread, so a target of 0 is out of reach. The call
        // serves as a wait of up to two seconds for ending threads before the baseline is taken.
        threadsSettleAt(0, 2s);
        baseline_ = processThreads();
    }
    static void TearDownTestSuite() { delete media_; }

    static FaultMedia* media_;
    static int baseline_;
};

FaultMedia* CloseInCallback::media_ = nullptr;
int CloseInCallback::baseline_ = 0;

// Runs the same sequence for every trigger: open, register, play, let the callback close, then
// look for leftover threads, requests and callbacks.
TEST_F(CloseInCallback, CloseFromAnyCallbackIsSafeAndEndsThePlayer)
{
    // Nothing is expected to listen on this port, so the open fails and its failure message can be
    // the trigger.
    const std::string closedPort = "http://127.0.0.1:1/index.m3u8";
    const std::string vod = media_->url(FaultMedia::kVod);
    const std::string lesson = media_->url(FaultMedia::kLesson);
    const struct {
        const char* name;
        bool live;
        // Only a reference: the strings above must live as long as the table.
        const std::string& url;
        int64_t trigger;
    } cases[] = {
        {"recorded: the first buffering report, inside Play_Live", false, vod, VEL_MSG_RECORDED_BUFFERING},
        {"recorded: input ready, on the engine's thread", false, vod, VEL_MSG_RECORDED_FORMAT_READY},
        {"recorded: audio starts", false, vod, VEL_MSG_AUDIO_START},
        {"recorded: picture size", false, vod, VEL_MSG_PICTURE_SIZE_CHANGED},
        {"recorded: display size", false, vod, VEL_MSG_DISPLAY_SIZE},
        {"recorded: a frame queued", false, vod, VEL_MSG_VIDEO_FRAME_QUEUED},
        {"recorded: the frame callback", false, vod, kFrameCallback},
        {"recorded: end of stream", false, vod, VEL_MSG_END_OF_STREAM},
        {"recorded: open failed", false, closedPort, VEL_MSG_RECORDED_OPEN_FAILED},
        {"live: audio starts", true, lesson, VEL_MSG_AUDIO_START},
        {"live: the frame callback", true, lesson, kFrameCallback},
        {"live: end of stream", true, lesson, VEL_MSG_END_OF_STREAM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClosingHost host(c.trigger);
        host.handle = c.live ? ZU_ROVAR_Velplayer_OpenVideoUrl(c.url.c_str(), "sid", 0)
                             : ZU_ROVAR_Velplayer_OpenHls(c.url.c_str(), nullptr, 0, nullptr, nullptr, 0, "sid");
        ASSERT_NE(host.handle, 0);
        PlayerSettings settings = defaultSettings();
        settings.roveve_reopen_time = 100;
        ZU_ROVAR_Velplayer_set(host.handle, &settings);
        ZU_ROVAR_Velplayer_setPlayBackRate(host.handle, 2.0f);
        ZU_ROVAR_Velplayer_SetMsgCallBack(&ClosingHost::message, reinterpret_cast<int64_t>(&host), host.handle);
        ZU_ROVAR_Velplayer_SetVelVideoFrameCallBack(host.handle, &ClosingHost::frame, reinterpret_cast<int64_t>(&host));
        // Both callbacks are registered before this call, because the first buffering report
        // already comes inside it and would otherwise be missed.
        ZU_ROVAR_Velplayer_Play_Live(host.handle);

        ASSERT_TRUE(eventually(host.closed)) << "the trigger never came";
        EXPECT_EQ(host.stopResult, 0);
        EXPECT_EQ(host.closeResult, 0);
        // The close inside the callback must have removed the handle by now, so this second one is
        // expected to find nothing.
        EXPECT_EQ(ZU_ROVAR_Velplayer_Close(host.handle, 0), VEL_ERR_UNKNOWN_HANDLE) << "the handle is gone";
        EXPECT_TRUE(threadsSettleAt(baseline_)) << processThreads() << " threads, " << baseline_ << " before";
        // The server's counters run on from case to case, so only their growth tells anything: the
        // sum is taken after the threads have ended and must be the same 500 ms later. Adding both
        // files lets one check serve recorded and live cases.
        const int fetched = media_->server().requests(FaultMedia::segment(4)) + media_->server().requests(FaultMedia::kLesson);
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(host.afterClose, 0) << "a callback came after the close returned";
        EXPECT_EQ(media_->server().requests(FaultMedia::segment(4)) + media_->server().requests(FaultMedia::kLesson),
                  fetched)
            << "the input is still read";
    }
}

// Closes at moments when the reader is busy or stuck: during the first buffering, during an open
// that gets no answer, and during playback.
TEST_F(CloseInCallback, EveryThreadAndDownloadEndsWithTheClose)
{
    // Every request the server saw, so that a reader still running after the close shows.
    const auto requests = [] {
        int total = media_->server().requests(FaultMedia::kVod) + media_->server().requests("/hanging.m3u8");
        for (int i = 0; i < FaultMedia::kSegments; ++i)
            total += media_->server().requests(FaultMedia::segment(i));
        return total;
    };
    media_->server().setText("/hanging.m3u8", FaultMedia::playlist({"2", "2"}, "", true));
    // The request stays pending, so the close has to break off an open attempt that would not end
    // by itself.
    media_->server().setRule("/hanging.m3u8", FaultRule::of(Fault::kNeverAnswer));
    const struct {
        const char* name;
        const char* path;
        // 0: from the host's thread once the trigger came; else inside the callback of this code.
        int64_t insideCode;
        int64_t trigger;
        bool firstSegmentHangs;
    } cases[] = {
        {"inside the first buffering report", FaultMedia::kVod, VEL_MSG_RECORDED_BUFFERING, 0, false},
        {"from the host while the first buffering lasts", FaultMedia::kVod, 0, VEL_MSG_RECORDED_BUFFERING, true},
        {"from the host while an open attempt hangs", "/hanging.m3u8", 0, VEL_MSG_RECORDED_BUFFERING, false},
        {"from the host while playing", FaultMedia::kVod, 0, VEL_MSG_AUDIO_START, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in every pass, also to the empty rule, so that a hang from one case does not carry
        // over to the next.
        media_->server().setRule(FaultMedia::segment(0),
                                 c.firstSegmentHangs ? FaultRule::of(Fault::kHangAfterHeaders) : FaultRule{});
        // A host that is not to close from inside waits for a message that never precedes the close.
        ClosingHost host(c.insideCode != 0 ? c.insideCode : int64_t{VEL_MSG_PLAYER_DESTROYED});
        std::atomic<bool> triggered{false};
        // Notes the trigger, then hands the message on to ClosingHost, which still closes or
        // counts late calls. A local struct's static function cannot use the test's variables, so
        // it reaches them through these pointers.
        struct Watch {
            ClosingHost* host;
            int64_t trigger;
            std::atomic<bool>* triggered;
            static void message(int64_t h, int64_t code, int64_t a1, int64_t a2, int64_t user)
            {
                auto* self = reinterpret_cast<Watch*>(user);
                if (code == self->trigger)
                    *self->triggered = true;
                ClosingHost::message(h, code, a1, a2, reinterpret_cast<int64_t>(self->host));
            }
        } watch{&host, c.trigger, &triggered};
        host.handle = ZU_ROVAR_Velplayer_OpenHls(media_->url(c.path).c_str(), nullptr, 0, nullptr, nullptr, 0, "sid");
        ASSERT_NE(host.handle, 0);
        ZU_ROVAR_Velplayer_SetMsgCallBack(&Watch::message, reinterpret_cast<int64_t>(&watch), host.handle);
        ZU_ROVAR_Velplayer_Play_Live(host.handle);
        // With an inside code, the callback does the closing and the test only waits for it.
        // Otherwise the callback just reports the trigger, and this thread closes.
        if (c.insideCode != 0) {
            ASSERT_TRUE(eventually(host.closed));
        } else {
            ASSERT_TRUE(eventually(triggered));
            // Long enough for the reader to be at work.
            std::this_thread::sleep_for(300ms);
            host.closeOnce(host.handle);
        }
        EXPECT_EQ(host.closeResult, 0);
        EXPECT_TRUE(threadsSettleAt(baseline_)) << processThreads() << " threads, " << baseline_ << " before";
        // Counted once the threads have settled, so requests made while closing are not held
        // against the player.
        const int atClose = requests();
        std::this_thread::sleep_for(1s);
        EXPECT_EQ(requests(), atClose) << "the input is still read after the close";
        EXPECT_EQ(host.afterClose, 0);
    }
    // The server is shared by the suite, so the first segment is served normally again whatever
    // the last row set.
    media_->server().setRule(FaultMedia::segment(0), {});
}

}  // namespace
}  // namespace vel::test
