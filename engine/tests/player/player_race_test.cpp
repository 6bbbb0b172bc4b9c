// Players opened, fed, driven and closed from several threads at once.
#include "player_fixture.h"
#include "stream_frames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vel {
namespace {

TEST(PlayerRace, CloseRacesTheFeederAndTheControlCalls)
{
    const test::StreamFrames stream = test::readStreamFrames(test::avTransportStream(2));
    for (int round = 0; round < 6; ++round) {
        test::StreamInputPlayer player;
        const int64_t h = player.handle();
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        // Owned and joined by this test.
        threads.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
            for (const auto& f : stream.frames) {
                const int64_t r = ZU_ROVAR_Velplayer_writeStream(h, f.type, f.bytes.data(),
                                                                 static_cast<int32_t>(f.bytes.size()), f.pts, f.dts,
                                                                 f.key, nullptr);
                EXPECT_TRUE(r == 0 || r == -1) << r;
            }
        });
        threads.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < 50; ++i) {
                PlayerStatus status{};
                ZU_ROVAR_Velplayer_getStatus(h, &status);
                ZU_ROVAR_Velplayer_Pause(h, static_cast<uint32_t>(i % 2), 1);
                ZU_ROVAR_Velplayer_setPlayBackRate(h, i % 3 == 0 ? 1.5f : 1.0f);
                ZU_ROVAR_Velplayer_inBackGround(h, static_cast<uint8_t>(i % 2));
                VelVideoFrame frame{};
                ZU_ROVAR_Velplayer_getVideoFrame(h, &frame);
                ZU_ROVAR_Velplayer_getCacheDuration(h);
                ZU_ROVAR_Velplayer_Position(h);
                if (i % 10 == 0)
                    ZU_ROVAR_Velplayer_SeekTo(h, 0, 0);
            }
        });
        go = true;
        // Some rounds close while the feeder writes, others once it is done
        // and the paths play what it wrote.
        if (round % 2 == 1)
            threads[0].join();
        EXPECT_EQ(player.close(), 0);
        for (auto& t : threads)
            if (t.joinable())
                t.join();
    }
}

TEST(PlayerRace, AWriterWaitingForRoomInAPausedPlayerLetsResumeAndCloseThrough)
{
    const test::StreamFrames stream = test::readStreamFrames(test::avTransportStream(2));
    int64_t loopBytes = 0;
    for (const auto& f : stream.frames)
        loopBytes += f.video() ? static_cast<int64_t>(f.bytes.size()) : 0;
    // More video than the packet queue holds (15 MiB), fed while nothing plays.
    constexpr int64_t kQueueBytes = 15 * 1024 * 1024;
    const int loops = static_cast<int>(kQueueBytes / loopBytes) + 2;

    test::StreamInputPlayer player(1);
    const int64_t h = player.handle();
    ASSERT_EQ(ZU_ROVAR_Velplayer_Pause(h, 1, 1), 1);
    std::atomic<int64_t> written{0};
    // The writer: owned and joined by this test.
    std::thread writer([&] {
        for (int loop = 0; loop < loops; ++loop) {
            for (const auto& f : stream.frames) {
                if (!f.video())
                    continue;
                const int64_t offset = loop * 2000;
                if (ZU_ROVAR_Velplayer_writeStream(h, f.type, f.bytes.data(), static_cast<int32_t>(f.bytes.size()),
                                                   f.pts + offset, f.dts + offset, f.key, nullptr) != 0)
                    return;
                written += static_cast<int64_t>(f.bytes.size());
            }
        }
    });
    // Once half a queue's worth went in (the queue's own bookkeeping takes room
    // too), the writer is about to wait for room, if it does not already.
    while (written < kQueueBytes / 2)
        std::this_thread::yield();
    // Neither call may wait for the writer (ctest's timeout catches a hang).
    EXPECT_EQ(ZU_ROVAR_Velplayer_Pause(h, 0, 1), 1);
    PlayerStatus status{};
    ZU_ROVAR_Velplayer_getStatus(h, &status);
    EXPECT_GT(status.videoPackets, 0);
    EXPECT_EQ(player.close(), 0);
    writer.join();
}

TEST(PlayerRace, PlayersOpenAndCloseSideBySide)
{
    const test::StreamFrames stream = test::readStreamFrames(test::avTransportStream(2));
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        // Owned and joined by this test.
        threads.emplace_back([&stream] {
            for (int round = 0; round < 3; ++round) {
                test::StreamInputPlayer player;
                EXPECT_EQ(test::writeAll(player.handle(), stream), 0);
                ASSERT_TRUE(player.messages().waitFor(VEL_MSG_AUDIO_START));
                EXPECT_EQ(player.close(), 0);
            }
        });
    }
    for (auto& t : threads)
        t.join();
}


// A host that answers every queued picture as the player SDK answers the first
// one: pausing (and here resuming) from inside the message.
struct PausingHost {
    static void callback(int64_t handle, int64_t code, int64_t, int64_t, int64_t user)
    {
        if (code != VEL_MSG_VIDEO_FRAME_QUEUED)
            return;
        // Counted first: the seeker starts its seek while this answer is under way.
        ++reinterpret_cast<PausingHost*>(user)->pictures;
        ZU_ROVAR_Velplayer_Pause(handle, 1, 1);
        ZU_ROVAR_Velplayer_Pause(handle, 0, 1);
    }
    std::atomic<int> pictures{0};
};

TEST(PlayerRace, SeeksWhileTheFirstPicturesAreAnsweredFromTheirMessages)
{
    const test::StreamFrames stream = test::readStreamFrames(test::avTransportStream(2));
    for (int round = 0; round < 8; ++round) {
        test::StreamInputPlayer player;
        const int64_t h = player.handle();
        PausingHost host;
        ZU_ROVAR_Velplayer_SetMsgCallBack(&PausingHost::callback, reinterpret_cast<int64_t>(&host), h);
        std::atomic<bool> stop{false};
        // The writer and the seeker: owned and joined by this test.
        std::thread writer([&] {
            for (int64_t offset = 0; !stop; offset += 2000) {
                if (test::writeAll(h, stream, offset) != 0)
                    return;
            }
        });
        std::atomic<int> seeksOnPictures{0};
        std::thread seeker([&] {
            int seen = 0;
            while (!stop) {
                if (host.pictures == seen) {
                    std::this_thread::yield();
                    continue;
                }
                seen = host.pictures;
                ZU_ROVAR_Velplayer_SeekTo(h, 0, 0);
                ++seeksOnPictures;
            }
        });
        // A decode thread and a seeking thread that wait for each other never
        // get here; the wait fails instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (seeksOnPictures == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_GT(seeksOnPictures, 0) << "no seek answered while pictures came";
        stop = true;
        seeker.join();
        EXPECT_EQ(player.close(), 0);
        writer.join();
    }
}

}  // namespace
}  // namespace vel
