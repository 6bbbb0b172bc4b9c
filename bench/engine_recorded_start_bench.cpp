// Start-up of a recorded lesson served by a local nginx: from OpenHls + Play_Live
// to the first RGBA frame of the engine's recorded-stream player, beside the
// ffmpeg command and mpv reaching their first decoded frame of the same address.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "engine_bench_media.h"
#include "velplayer_api.h"

namespace {

using engine_bench::ProcessCost;
using engine_bench::runProcess;

// Times how soon one shared lesson yields a first picture in the engine and in two outside
// commands. The engine benchmark opens a player, hooks a FirstFrame to it, starts it and blocks
// until the callback wakes it, while the two command benchmarks share a helper that runs a whole
// process. The lesson is built on first use, ahead of the timed part. All three set the iteration
// time by hand, so their registrations need UseManualTime.
engine_bench::ServedLesson& lesson()
{
    static engine_bench::ServedLesson shared;
    return shared;
}

struct FirstFrame {
    static void callback(const VelVideoFrame* frame, int64_t user)
    {
        auto* self = reinterpret_cast<FirstFrame*>(user);
        std::lock_guard lock(self->mutex);
        if (!self->seen && frame->kind == VEL_FRAME_RGBA)
            self->at = std::chrono::steady_clock::now();
        self->seen = true;
        self->arrived.notify_all();
    }
    bool wait()
    {
        std::unique_lock lock(mutex);
        // The predicate is tested before sleeping, so a frame that arrived before this call still
        // counts; after 30 s without one the result is false.
        return arrived.wait_for(lock, std::chrono::seconds(30), [&] { return seen; });
    }
    std::mutex mutex;
    std::condition_variable arrived;
    bool seen = false;
    std::chrono::steady_clock::time_point at;
};

void RecordedFirstFrameEngine(benchmark::State& state)
{
    const engine_bench::ServedLesson& l = lesson();
    for (auto _ : state) {
        FirstFrame first;
        const auto started = std::chrono::steady_clock::now();
        const int64_t h = ZU_ROVAR_Velplayer_OpenHls(l.url.c_str(), nullptr, 0, nullptr, nullptr, 0, "bench");
        // Registered before play starts, so that the first frame cannot pass unseen.
        ZU_ROVAR_Velplayer_SetVelVideoFrameCallBack(h, &FirstFrame::callback, reinterpret_cast<int64_t>(&first));
        ZU_ROVAR_Velplayer_Play_Live(h);
        const bool seen = first.wait();
        // Closed on success and timeout alike, while `first` still exists, because the engine was
        // given its raw address.
        ZU_ROVAR_Velplayer_Close(h, 0);
        if (!seen) {
            state.SkipWithError("no frame");
            break;
        }
        // The end is the time taken in the callback, so the waiter's wake-up and the close stay
        // out of the result.
        state.SetIterationTime(std::chrono::duration<double>(first.at - started).count());
    }
}

void RecordedFirstFrameProcess(benchmark::State& state, const std::vector<std::string>& argv)
{
    for (auto _ : state) {
        const ProcessCost cost = runProcess(argv);
        if (cost.exitCode != 0) {
            state.SkipWithError("the command failed");
            break;
        }
        // Wall time of the whole process, so program start and exit are included.
        state.SetIterationTime(cost.wallSeconds);
    }
}

void RecordedFirstFrameFfmpeg(benchmark::State& state)
{
    RecordedFirstFrameProcess(state, {"ffmpeg", "-v", "error", "-nostdin", "-i", lesson().url, "-frames:v", "1", "-f",
                                      "null", "-"});
}

void RecordedFirstFrameMpv(benchmark::State& state)
{
    RecordedFirstFrameProcess(state, {"mpv", "--no-config", "--vo=null", "--ao=null", "--frames=1", lesson().url});
}

BENCHMARK(RecordedFirstFrameEngine)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(RecordedFirstFrameFfmpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(RecordedFirstFrameMpv)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
