// A host that calls back into its own player from inside the engine's
// callbacks, as it may with every export but Close: a PCM tap that removes or
// replaces itself, a snapshot or a pulled frame from inside an SEI message, the
// next frame fed from inside a buffering report, the view taken away from
// inside a frame. Each call returns, the player goes on, and Close returns.
#include "player/player_fixture.h"
#include "player/stream_frames.h"
#include "recorded_player/recorded_player_fixture.h"

#include <gtest/gtest.h>
#include <kelvo_testing/fixtures.h>
#include <kelvo_testing/nginx_server.h>
#include <kelvo_testing/temporary_directory.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vel {
namespace {

using test::eventually;
using test::RecordedPlayer;
using test::StreamFrames;
using test::StreamInputPlayer;

constexpr uint32_t kAudioOnly = 0;

// A tap that, on its first block, removes itself and installs a second tap,
// which removes itself in turn after a few blocks of its own.
struct SwappingTap {
    static constexpr int kSecondBlocks = 5;

    static void first(int64_t user, int32_t, int32_t, const void*, int32_t, int64_t, int32_t)
    {
        auto* self = reinterpret_cast<SwappingTap*>(user);
        if (self->swapped.exchange(true))
            return;
        ZU_ROVAR_Velplayer_setAudioSourceCallback(self->handle, nullptr, 0, 0, nullptr, 0);
        ZU_ROVAR_Velplayer_setAudioSourceCallback(self->handle, &second, user, 0, nullptr, 0);
    }
    static void second(int64_t user, int32_t, int32_t, const void* pcm, int32_t length, int64_t, int32_t)
    {
        auto* self = reinterpret_cast<SwappingTap*>(user);
        EXPECT_NE(pcm, nullptr);
        EXPECT_GT(length, 0);
        if (++self->secondBlocks == kSecondBlocks) {
            ZU_ROVAR_Velplayer_setAudioSourceCallback(self->handle, nullptr, 0, 0, nullptr, 0);
            self->removed = true;
        }
    }
    void install(int64_t h)
    {
        handle = h;
        ZU_ROVAR_Velplayer_setAudioSourceCallback(h, &first, reinterpret_cast<int64_t>(this), 0, nullptr, 0);
    }

    int64_t handle = 0;
    std::atomic<bool> swapped{false};
    std::atomic<int> secondBlocks{0};
    std::atomic<bool> removed{false};
};

class HostReentryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ZU_ROVAR_Velplayer_Init();
        root_ = new kelvo::testing::TemporaryDirectory("host-reentry");
        nginx_ = new kelvo::testing::NginxServer(kelvo::testing::hlsVod().parent_path());
    }
    static void TearDownTestSuite()
    {
        delete nginx_;
        delete root_;
    }

    static const StreamFrames& stream()
    {
        static const StreamFrames frames = test::readStreamFrames(test::avTransportStream(2));
        return frames;
    }

    static kelvo::testing::TemporaryDirectory* root_;
    static kelvo::testing::NginxServer* nginx_;
};

kelvo::testing::TemporaryDirectory* HostReentryTest::root_ = nullptr;
kelvo::testing::NginxServer* HostReentryTest::nginx_ = nullptr;

TEST_F(HostReentryTest, ATapRemovesAndReplacesItselfFromInsideOnEitherPath)
{
    {
        SCOPED_TRACE("a stream-input player's audio thread");
        StreamInputPlayer player(kAudioOnly);
        SwappingTap tap;
        tap.install(player.handle());
        for (const auto& f : stream().frames)
            if (!f.video())
                ZU_ROVAR_Velplayer_writeStream(player.handle(), f.type, f.bytes.data(),
                                               static_cast<int32_t>(f.bytes.size()), f.pts, f.dts, 1, nullptr);
        EXPECT_TRUE(eventually([&] { return tap.removed.load(); }))
            << "blocks to the second tap: " << tap.secondBlocks;
        EXPECT_EQ(player.close(), 0);
    }
    {
        SCOPED_TRACE("a recorded player's audio thread");
        RecordedPlayer player(nginx_->url("/index.m3u8"), {.start = false});
        SwappingTap tap;
        tap.install(player.handle());
        ASSERT_EQ(player.play(), 0);
        EXPECT_TRUE(eventually([&] { return tap.removed.load(); }))
            << "blocks to the second tap: " << tap.secondBlocks;
        // The sound went on past the taps: the clock moves.
        const int64_t heard = player.position().positionMs;
        EXPECT_TRUE(eventually([&] { return player.position().positionMs > heard + 200; }));
        EXPECT_EQ(player.close(), 0);
    }
}

// Takes a snapshot and pulls a frame from inside every SEI message.
struct SeiHost {
    static void message(int64_t h, int64_t code, int64_t, int64_t, int64_t user)
    {
        auto* self = reinterpret_cast<SeiHost*>(user);
        if (code != VEL_MSG_SEI_UNKNOWN && code != VEL_MSG_SEI_ENTRY)
            return;
        ZU_ROVAR_Velplayer_Snap(h, self->snapshot.c_str());
        VelVideoFrame frame{};
        ZU_ROVAR_Velplayer_getVideoFrame(h, &frame);
        ++self->answered;
    }

    std::string snapshot;
    std::atomic<int> answered{0};
};

TEST_F(HostReentryTest, SnapAndAPulledFrameFromInsideAnSeiMessageReturn)
{
    // The encoder writes its own unregistered user data into the first key
    // frame: one SEI payload of an identifier the engine does not know.
    StreamInputPlayer player;
    SeiHost host;
    host.snapshot = (root_->path() / "from-sei.jpg").string();
    ZU_ROVAR_Velplayer_SetMsgCallBack(&SeiHost::message, reinterpret_cast<int64_t>(&host), player.handle());
    ZU_ROVAR_Velplayer_enableAnalyzeSei(player.handle(), 1, 0);
    EXPECT_EQ(test::writeAll(player.handle(), stream()), 0);
    ASSERT_TRUE(eventually([&] { return host.answered > 0; }));
    // The pictures go on after the message.
    const size_t shown = player.frames().count();
    EXPECT_TRUE(player.frames().waitFor(shown + 5));
    EXPECT_EQ(player.close(), 0);
    EXPECT_TRUE(std::filesystem::exists(host.snapshot));
}

// Feeds the next frame from inside the buffering reports that come on the
// feeding thread itself.
struct FeedingHost {
    static void message(int64_t h, int64_t code, int64_t, int64_t, int64_t user)
    {
        auto* self = reinterpret_cast<FeedingHost*>(user);
        if (code != VEL_MSG_BUFFERING_END || std::this_thread::get_id() != self->feeder)
            return;
        const size_t next = self->next.fetch_add(1);
        if (next >= self->stream->frames.size())
            return;
        const auto& f = self->stream->frames[next];
        self->fedInside += ZU_ROVAR_Velplayer_writeStream(h, f.type, f.bytes.data(), static_cast<int32_t>(f.bytes.size()),
                                                          f.pts, f.dts, f.key, nullptr) == 0 ? 1 : 0;
    }

    const StreamFrames* stream = nullptr;
    std::thread::id feeder;
    std::atomic<size_t> next{0};
    std::atomic<int> fedInside{0};
};

TEST_F(HostReentryTest, TheNextFrameFedFromInsideABufferingReportIsTaken)
{
    StreamInputPlayer player;
    FeedingHost host;
    host.stream = &stream();
    host.feeder = std::this_thread::get_id();
    ZU_ROVAR_Velplayer_SetMsgCallBack(&FeedingHost::message, reinterpret_cast<int64_t>(&host), player.handle());
    for (size_t i; (i = host.next.fetch_add(1)) < stream().frames.size();) {
        const auto& f = stream().frames[i];
        ZU_ROVAR_Velplayer_writeStream(player.handle(), f.type, f.bytes.data(), static_cast<int32_t>(f.bytes.size()),
                                       f.pts, f.dts, f.key, nullptr);
    }
    EXPECT_GT(host.fedInside, 0) << "the cache check reports on the feeding thread";
    EXPECT_TRUE(player.frames().waitFor(5));
    EXPECT_EQ(player.close(), 0);
}

// Takes the view away from inside the frame callback, on the render thread.
struct ViewDroppingHost {
    static void frame(const VelVideoFrame*, int64_t user)
    {
        auto* self = reinterpret_cast<ViewDroppingHost*>(user);
        if (self->dropped.exchange(true))
            return;
        ZU_ROVAR_Velplayer_setView(self->handle, nullptr);
        self->returned = true;
    }

    int64_t handle = 0;
    std::atomic<bool> dropped{false};
    std::atomic<bool> returned{false};
};

TEST_F(HostReentryTest, TheViewTakenAwayFromInsideAFrameOrBesideCloseStopsTheRenderingOnce)
{
    {
        SCOPED_TRACE("from inside the frame callback");
        StreamInputPlayer player;
        ViewDroppingHost host;
        host.handle = player.handle();
        ZU_ROVAR_Velplayer_SetVelVideoFrameCallBack(player.handle(), &ViewDroppingHost::frame,
                                                    reinterpret_cast<int64_t>(&host));
        EXPECT_EQ(test::writeAll(player.handle(), stream()), 0);
        EXPECT_TRUE(eventually([&] { return host.returned.load(); }));
        EXPECT_EQ(player.close(), 0);
    }
    SCOPED_TRACE("from another thread while the player closes");
    for (int round = 0; round < 8; ++round) {
        StreamInputPlayer player;
        const int64_t h = player.handle();
        EXPECT_EQ(test::writeAll(h, stream()), 0);
        ASSERT_TRUE(player.frames().waitFor(1));
        std::atomic<bool> go{false};
        // Owned and joined by this test.
        std::thread viewer([&] {
            while (!go)
                std::this_thread::yield();
            ZU_ROVAR_Velplayer_setView(h, nullptr);
        });
        go = true;
        EXPECT_EQ(player.close(), 0);
        viewer.join();
    }
}

}  // namespace
}  // namespace vel
