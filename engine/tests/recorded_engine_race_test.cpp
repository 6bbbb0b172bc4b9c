// Open and close of the recorded-stream engine racing its own threads and its
// callers' threads: event 3 comes exactly once and last, nothing is used after free.
#include "hls_playlists.h"
#include "recorded_engine_probe.h"

#include <gtest/gtest.h>
#include <kelvo_testing/nginx_server.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using vel::test::HlsPlaylists;
using vel::test::ReadPacket;
using vel::test::RecordedEngineProbe;

// Closes a recorded-stream engine at four different moments of its life and checks the events that
// arrive once the close has cleared the user. Each value picks how far the engine gets first: no
// wait at all, a first stream announced, a helper thread reading packets, or a helper thread
// seeking and querying. The helper keeps calling through the close and is joined before the probe
// goes away. The verdict comes from the process-wide list of events without a user, so that list
// is emptied before each case.
enum class CloseAt { kAtOnce, kAfterFirstStream, kWhileReading, kWhileControlling };

void expectFreedOnceAndLast()
{
    const std::vector<int> after = RecordedEngineProbe::takeEventsAfterClose();
    EXPECT_EQ(std::count(after.begin(), after.end(), vel::hls::kEventFreed), 1);
    // Needed before back(), which is undefined on an empty vector.
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back(), vel::hls::kEventFreed);
}

TEST(RecordedEngineRaces, CloseAtAnyMomentFreesOnceAndLast)
{
    HlsPlaylists playlists;
    kelvo::testing::NginxServer nginx(playlists.root());
    const std::string url = nginx.url(HlsPlaylists::kVod);

    for (int round = 0; round < 8; ++round) {
        for (CloseAt when : {CloseAt::kAtOnce, CloseAt::kAfterFirstStream, CloseAt::kWhileReading,
                             CloseAt::kWhileControlling}) {
            SCOPED_TRACE(static_cast<int>(when));
            // Drops what an earlier case left behind; a leftover freed event would make the count
            // 2.
            RecordedEngineProbe::takeEventsAfterClose();
            std::atomic<bool> stop{false};
            std::thread helper;
            {
                // The inner scope destroys the probe, releasing its stream handles, before the
                // freed event is checked.
                RecordedEngineProbe probe;
                ASSERT_TRUE(probe.open(url));
                if (when != CloseAt::kAtOnce) {
                    ASSERT_TRUE(probe.waitForEvent(vel::hls::kEventStreamAdded));
                }
                if (when == CloseAt::kWhileReading) {
                    // A playback thread: reads until told to stop, even after the close.
                    helper = std::thread([&] {
                        std::vector<ReadPacket> packets;
                        while (!stop.load()) {
                            probe.read(1, packets);
                            probe.read(0, packets);
                            std::this_thread::yield();
                        }
                    });
                    // Three buffering events let playback get going, so the close meets a reader
                    // already at work.
                    ASSERT_TRUE(probe.waitForEvent(vel::hls::kEventBuffering, 3));
                }
                HlsHandle* controlled = nullptr;
                if (when == CloseAt::kWhileControlling) {
                    // The player's own thread: seeks and questions while the close runs. It
                    // keeps the record, as every holder of a handle must, until it is done.
                    controlled = probe.handle();
                    vel::hls::addRef(controlled);
                    HlsHandle* handle = controlled;
                    helper = std::thread([&stop, handle] {
                        int64_t position = 0;
                        int64_t duration = 0;
                        // Targets step by 1700 ms and wrap at 9000: after 8500 comes 10200 % 9000
                        // = 1200, so the seeks go backwards as well as forwards.
                        for (int64_t target = 0; !stop.load(); target = (target + 1700) % 9000) {
                            hls_seek(handle, target, static_cast<int32_t>(target % 2));
                            hls_pos_get(handle, &position, &duration);
                            hls_cache_duration(handle);
                            hls_seek_wait(handle);
                            hls_has_stream(handle);
                            // Resumes only a cache stop that was accepted, keeping the two calls
                            // paired.
                            if (hls_stop_cache(handle, &position, 1) == 0)
                                hls_resume_cache(handle);
                            std::this_thread::yield();
                        }
                    });
                }
                // The flag is raised only after the close returns, so the helper's calls overlap
                // it and may run on past it.
                probe.close();
                stop.store(true);
                // The join comes before dropRef and the probe's destructor, because the helper
                // still uses the handle or the probe until it ends.
                if (helper.joinable())
                    helper.join();
                if (controlled)
                    vel::hls::dropRef(controlled);
            }
            expectFreedOnceAndLast();
        }
    }
}

}  // namespace
