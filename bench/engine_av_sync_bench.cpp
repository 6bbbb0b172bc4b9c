// Audio-video sync through the exports: a file with a white picture and a
// 1 kHz beep starting together once a second is played at rates 1.0, 1.5 and
// 2.0; the beeps are found in what SDL's disk driver was handed (through a
// FIFO, on the playback clock), the flashes in the frame callback, and the
// offset beep minus flash is reported (positive: the sound comes late).
// Two sources: a stream-input player fed through writeStream, and a recorded
// player (OpenHls) on the file as HLS from a local nginx.
// Goal: |offset| within 40 ms.
#include "disk_audio_capture.h"
#include "engine_bench_media.h"
#include "flash_watcher.h"

#include "velplayer_api.h"

#include <benchmark/benchmark.h>
#include <kelvo_testing/nginx_server.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <unistd.h>

namespace engine_bench {
namespace {

constexpr int kMediaSeconds = 12;
// Flashes of the first seconds are left out: the player is still settling.
constexpr size_t kSettlingFlashes = 2;

DiskAudioCapture* gCapture = nullptr;

// What the harness plays: a player made and started by a source, which feeds
// it when it must. Another source (a recorded lesson served over HTTP) only
// has to open and start its own player.
class SyncSource {
public:
    virtual ~SyncSource() = default;
    // A new player, not started yet.
    virtual int64_t open() = 0;
    // Starts the player at `rate` (already set on it).
    virtual void play(int64_t handle, float rate) = 0;
    // Ends whatever the source runs beside the player; before the player closes.
    virtual void finish() {}
};

// A stream-input player fed through writeStream with the file's packets, at
// the playback rate and half a second ahead, as a live sender would.
class StreamInputSource : public SyncSource {
public:
    explicit StreamInputSource(std::vector<Packet> packets) : packets_(std::move(packets)) {}
    ~StreamInputSource() override { finish(); }

    int64_t open() override
    {
        PlaySession session{};
        std::strcpy(session.serial, "BENCH-SYNC");
        session.externalInput = 1;
        return ZU_ROVAR_Velplayer_Open(&session, "bench");
    }

    void play(int64_t handle, float rate) override
    {
        ZU_ROVAR_Velplayer_Play_Live(handle);
        stop_ = false;
        // The feeder: started here, joined by finish.
        feeder_ = std::thread([this, handle, rate] {
            const auto started = std::chrono::steady_clock::now();
            const int64_t first = packets_.front().dts;
            for (const Packet& p : packets_) {
                if (stop_)
                    return;
                const auto due = started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double, std::milli>(
                                                   static_cast<double>(p.dts - first) / rate - 500));
                std::this_thread::sleep_until(due);
                ZU_ROVAR_Velplayer_writeStream(handle, p.type, p.bytes.data(), static_cast<int32_t>(p.bytes.size()),
                                               p.pts, p.dts, p.key, nullptr);
            }
        });
    }

    void finish() override
    {
        stop_ = true;
        if (feeder_.joinable())
            feeder_.join();
    }

private:
    const std::vector<Packet> packets_;
    std::thread feeder_;
    std::atomic<bool> stop_{false};
};

// A recorded lesson: the file as an HLS playlist served by a private nginx,
// opened with OpenHls.
class RecordedSource : public SyncSource {
public:
    explicit RecordedSource(const std::filesystem::path& hlsFolder) : nginx_(hlsFolder) {}

    int64_t open() override
    {
        return ZU_ROVAR_Velplayer_OpenHls(nginx_.url("/index.m3u8").c_str(), nullptr, 0, nullptr, nullptr, 0,
                                          "bench");
    }

    void play(int64_t handle, float) override { ZU_ROVAR_Velplayer_Play_Live(handle); }

private:
    kelvo::testing::NginxServer nginx_;
};

struct SyncFigures {
    std::vector<double> offsetsMs;  // beep minus flash, per matched flash
    size_t flashes = 0;
    size_t beeps = 0;
    size_t unmatched = 0;
    int64_t frames = 0;
};

// Pairs each flash (after the settling ones) with the nearest beep less than
// half a flash period away.
SyncFigures pair(const std::vector<double>& flashes, const std::vector<double>& beeps, float rate)
{
    SyncFigures figures;
    figures.flashes = flashes.size();
    figures.beeps = beeps.size();
    const double window = 0.45 / rate;
    for (size_t i = kSettlingFlashes; i < flashes.size(); ++i) {
        const auto nearest = std::min_element(beeps.begin(), beeps.end(), [&](double a, double b) {
            return std::abs(a - flashes[i]) < std::abs(b - flashes[i]);
        });
        if (nearest == beeps.end() || std::abs(*nearest - flashes[i]) > window)
            ++figures.unmatched;
        else
            figures.offsetsMs.push_back((*nearest - flashes[i]) * 1000);
    }
    return figures;
}

// Nothing when the source cannot open a player.
std::optional<SyncFigures> measure(SyncSource& source, float rate)
{
    FlashWatcher watcher;
    const int64_t handle = source.open();
    if (handle == 0)
        return std::nullopt;
    gCapture->start();
    ZU_ROVAR_Velplayer_SetVelVideoFrameCallBack(handle, &FlashWatcher::callback, watcher.user());
    ZU_ROVAR_Velplayer_setPlayBackRate(handle, rate);
    source.play(handle, rate);
    // Every flash, or the media's time at this rate with room to spare.
    watcher.waitForFlashes(kMediaSeconds, kMediaSeconds / rate + 10);
    PcmFormat format;
    int32_t audioInfo[2] = {};
    if (ZU_ROVAR_Velplayer_getAudioInfo(handle, audioInfo) == 0) {
        format.sampleRate = audioInfo[0];
        format.channels = std::min(audioInfo[1], 2);
    }
    source.finish();
    ZU_ROVAR_Velplayer_Close(handle, 0);
    gCapture->stop();

    SyncFigures figures = pair(watcher.flashes(), gCapture->onsets(format, 0.1, 0.3), rate);
    figures.frames = watcher.frames();
    return figures;
}

void report(benchmark::State& state, const std::optional<SyncFigures>& measured)
{
    if (!measured) {
        state.SkipWithError("the source opened no player");
        return;
    }
    const SyncFigures& figures = *measured;
    if (figures.offsetsMs.empty()) {
        state.SkipWithError("no flash met a beep");
        return;
    }
    double sum = 0;
    double worst = 0;
    for (double offset : figures.offsetsMs) {
        sum += offset;
        worst = std::max(worst, std::abs(offset));
    }
    std::vector<double> sorted = figures.offsetsMs;
    std::sort(sorted.begin(), sorted.end());
    state.counters["offset_mean_ms"] = sum / static_cast<double>(sorted.size());
    state.counters["offset_median_ms"] = sorted[sorted.size() / 2];
    state.counters["offset_min_ms"] = sorted.front();
    state.counters["offset_max_ms"] = sorted.back();
    state.counters["offset_worst_abs_ms"] = worst;
    state.counters["matched"] = static_cast<double>(sorted.size());
    state.counters["unmatched"] = static_cast<double>(figures.unmatched);
    state.counters["flashes"] = static_cast<double>(figures.flashes);
    state.counters["beeps"] = static_cast<double>(figures.beeps);
    state.counters["frames"] = static_cast<double>(figures.frames);
}

// Argument: the playback rate in hundredths.
void AvSyncStreamInput(benchmark::State& state)
{
    const float rate = static_cast<float>(state.range(0)) / 100.0f;
    const std::vector<Packet> packets = readPackets(flashAndBeepFile(kMediaSeconds));
    for (auto _ : state) {
        StreamInputSource source(packets);
        report(state, measure(source, rate));
    }
}
BENCHMARK(AvSyncStreamInput)->Arg(100)->Arg(150)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond);

void AvSyncRecorded(benchmark::State& state)
{
    const float rate = static_cast<float>(state.range(0)) / 100.0f;
    const std::filesystem::path folder = flashAndBeepHls(kMediaSeconds);
    for (auto _ : state) {
        RecordedSource source(folder);
        report(state, measure(source, rate));
    }
}
BENCHMARK(AvSyncRecorded)->Arg(100)->Arg(150)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace engine_bench

int main(int argc, char** argv)
{
    // Before any engine thread exists: SDL reads these when its audio starts.
    char folder[] = "/tmp/kelvo-av-sync-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    engine_bench::DiskAudioCapture capture(std::filesystem::path(folder) / "device.fifo");
    engine_bench::gCapture = &capture;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.path().c_str(), 1);
    // A device still writing after the capture gave up gets an error, not a signal.
    std::signal(SIGPIPE, SIG_IGN);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    engine_bench::gCapture = nullptr;
    std::filesystem::remove_all(folder);
    return 0;
}
