// Real-time 1080p25 playback through the engine's exports: CPU with frame
// delivery next to mpv on the same file, CPU while paused, and memory over a
// run (--long-run: ten minutes instead of half a minute).
#include "engine_bench_media.h"

#include "velplayer_api.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace engine_bench {
namespace {

// Set by main before the benchmarks run; at least 10, as MemoryOverARun spends its first 10 s
// warming up.
int gRunSeconds = 30;

// One stream-input player fed in real time by a thread of its own; frames
// are copied out of the callback as a host's texture would take them.
class RealTimePlayer {
public:
    // Both callbacks are set before play starts, so the first messages and frames reach them. They
    // carry this object's address, so it must stay in place until the player is closed.
    RealTimePlayer()
    {
        PlaySession session{};
        std::strcpy(session.serial, "BENCH");
        session.externalInput = 1;
        handle_ = ZU_ROVAR_Velplayer_Open(&session, "bench");
        ZU_ROVAR_Velplayer_SetMsgCallBack(&RealTimePlayer::message, reinterpret_cast<int64_t>(this), handle_);
        ZU_ROVAR_Velplayer_SetVelVideoFrameCallBack(handle_, &RealTimePlayer::frame, reinterpret_cast<int64_t>(this));
        ZU_ROVAR_Velplayer_Play_Live(handle_);
    }
    ~RealTimePlayer()
    {
        // The feeder writes to handle_, so it is stopped and joined before the close. It sees the
        // flag when its current sleep ends.
        stopFeeding_ = true;
        if (feeder_.joinable())
            feeder_.join();
        ZU_ROVAR_Velplayer_Close(handle_, 0);
    }

    // Feeds the packets `loops` times, each loop after the last, at most half a second ahead of the clock.
    void feed(const std::vector<Packet>& packets, int loops)
    {
        // The feeder: started here, joined by the destructor or waitFed.
        feeder_ = std::thread([this, &packets, loops] {
            const auto started = std::chrono::steady_clock::now();
            // Needs at least one packet. The vector is held by reference, so it must outlive the
            // feeder; the benchmarks declare it before the player.
            const int64_t first = packets.front().dts;
            // The 40 ms is one picture at 25 fps, the gap before the next loop starts. With dts
            // from 1400 to 11360 the length is 10000, so the third loop is shifted by 20000.
            const int64_t length = packets.back().dts - first + 40;
            for (int loop = 0; loop < loops && !stopFeeding_; ++loop) {
                for (const Packet& p : packets) {
                    if (stopFeeding_)
                        return;
                    const int64_t offset = loop * length;
                    // A packet 2000 ms into the second loop of length 10000 is due 11500 ms after
                    // the start. Those of the first half second are overdue at once and go out
                    // without a wait.
                    const auto due = started + std::chrono::milliseconds(p.dts - first + offset - 500);
                    std::this_thread::sleep_until(due);
                    ZU_ROVAR_Velplayer_writeStream(handle_, p.type, p.bytes.data(),
                                                   static_cast<int32_t>(p.bytes.size()), p.pts + offset,
                                                   p.dts + offset, p.key, nullptr);
                }
            }
        });
    }
    // Valid once after each feed; joining a thread that is not running throws.
    void waitFed() { feeder_.join(); }
    // Waits until the audio has run dry after the feed (the player buffers again).
    void waitPlayedOut()
    {
        std::unique_lock lock(mutex_);
        // Only a buffering start after this call counts, not the one at the opening: with one so
        // far, it waits for the second. After 30 s it returns all the same.
        const int wanted = bufferingStarts_ + 1;
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return bufferingStarts_ >= wanted; });
    }
    void waitFirstFrame()
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return frames_ > 0; });
    }
    int64_t handle() const { return handle_; }
    int64_t frames()
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }

private:
    static void message(int64_t, int64_t code, int64_t, int64_t, int64_t user)
    {
        auto* self = reinterpret_cast<RealTimePlayer*>(user);
        if (code != VEL_MSG_BUFFERING_START)
            return;
        std::lock_guard lock(self->mutex_);
        ++self->bufferingStarts_;
        self->changed_.notify_all();
    }
    // The copy runs outside the lock because texture_ is used only here; the lock guards the count
    // that the waiting methods read. The size includes row padding: lines of 7680 bytes by 1080
    // rows are 8294400 bytes.
    static void frame(const VelVideoFrame* frame, int64_t user)
    {
        auto* self = reinterpret_cast<RealTimePlayer*>(user);
        const auto bytes = static_cast<size_t>(frame->lineSizes[0]) * static_cast<size_t>(frame->height);
        self->texture_.resize(bytes);
        std::memcpy(self->texture_.data(), frame->planes[0], bytes);
        std::lock_guard lock(self->mutex_);
        ++self->frames_;
        self->changed_.notify_all();
    }

    int64_t handle_ = 0;
    std::thread feeder_;
    std::atomic<bool> stopFeeding_{false};
    std::vector<uint8_t> texture_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int bufferingStarts_ = 0;
    int64_t frames_ = 0;
};

void RealTimePlaybackEngineVsMpv(benchmark::State& state)
{
    const auto file = fullHdFile(10);
    const std::vector<Packet> packets = readPackets(file);
    for (auto _ : state) {
        double engineCpuPerSecond = 0;
        double deliveredFps = 0;
        {
            RealTimePlayer player;
            const double cpuBefore = processCpuSeconds();
            const auto started = std::chrono::steady_clock::now();
            player.feed(packets, 1);
            player.waitFed();
            player.waitPlayedOut();
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            // CPU seconds per second of wall time: 3 s over 12 s give 0.25. The feeder and the
            // copying in the callback are in it.
            engineCpuPerSecond = (processCpuSeconds() - cpuBefore) / wall;
            deliveredFps = static_cast<double>(player.frames()) / wall;
        }
        // The player went out of scope above, so the engine is closed and takes no CPU from mpv.
        const ProcessCost mpv = runProcess({"mpv", "--no-config", "--vo=null", "--ao=null", file.string()});
        if (mpv.exitCode != 0)
            state.SkipWithError("mpv failed");
        state.counters["engine_cpu_s_per_s"] = engineCpuPerSecond;
        state.counters["engine_delivered_fps"] = deliveredFps;
        state.counters["mpv_cpu_s_per_s"] = mpv.cpuSeconds / mpv.wallSeconds;
    }
}
BENCHMARK(RealTimePlaybackEngineVsMpv)->Iterations(1)->Unit(benchmark::kSecond);

void PausedCpu(benchmark::State& state)
{
    const std::vector<Packet> packets = readPackets(fullHdFile(10));
    for (auto _ : state) {
        RealTimePlayer player;
        player.feed(packets, 1);
        player.waitFirstFrame();
        ZU_ROVAR_Velplayer_Pause(player.handle(), 1, 1);
        // The feeder runs on through the pause; waiting for its end keeps its work out of the 5 s
        // measured below.
        player.waitFed();
        const double cpuBefore = processCpuSeconds();
        const auto started = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.counters["paused_cpu_s_per_s"] = (processCpuSeconds() - cpuBefore) / wall;
    }
}
BENCHMARK(PausedCpu)->Iterations(1)->Unit(benchmark::kSecond);

void MemoryOverARun(benchmark::State& state)
{
    const std::vector<Packet> packets = readPackets(fullHdFile(10));
    constexpr double kMiB = 1024.0 * 1024.0;
    for (auto _ : state) {
        // Read after the packets are loaded, so their memory is not charged to the player.
        const int64_t before = residentBytes();
        RealTimePlayer player;
        // One loop more than the 10 s file needs to fill the run, so the feed does not end early:
        // 30 s take 4 loops, 600 s take 61. The destructor stops the rest.
        player.feed(packets, gRunSeconds / 10 + 1);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const int64_t warm = residentBytes();
        int64_t peak = warm;
        // Starts at 10 for the seconds already slept, so a 30 s run takes 20 samples. The peak
        // starts at the warm value and its growth is never negative, while the growth at the end
        // can be.
        for (int second = 10; second < gRunSeconds; ++second) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            peak = std::max(peak, residentBytes());
        }
        const int64_t last = residentBytes();
        state.counters["run_s"] = gRunSeconds;
        state.counters["player_rss_mib_at_10s"] = static_cast<double>(warm - before) / kMiB;
        state.counters["player_rss_mib_at_end"] = static_cast<double>(last - before) / kMiB;
        state.counters["growth_mib_after_10s"] = static_cast<double>(last - warm) / kMiB;
        state.counters["peak_growth_mib"] = static_cast<double>(peak - warm) / kMiB;
    }
}
BENCHMARK(MemoryOverARun)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace engine_bench

int main(int argc, char** argv)
{
    // Holds the arguments without "--long-run", which is handled here and kept from the benchmark
    // library.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--long-run") == 0)
            engine_bench::gRunSeconds = 600;
        else
            rest.push_back(argv[i]);
    }
    // Before any engine thread exists: a machine without a sound card still plays.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    int count = static_cast<int>(rest.size());
    // Takes the count by address because it removes the flags it recognises from the list.
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
