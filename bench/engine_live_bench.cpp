// Time from open to the first RGBA frame of a live RTMP stream (nginx's RTMP
// module fed by ffmpeg -re with the 1080p file) through the engine's exports,
// beside `ffmpeg -i URL -frames:v 1 -f null -` and mpv on the same address in
// the same run. Each takes the median of its rounds; the rounds alternate, so
// the three meet the stream's key frames alike (one a second).
#include "engine_bench_media.h"

#include "velplayer_api.h"

#include <benchmark/benchmark.h>
#include <kelvo_testing/background_process.h>
#include <kelvo_testing/nginx_server.h>
#include <kelvo_testing/temporary_directory.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine_bench {
namespace {

constexpr int kRounds = 7;

struct LiveStream {
    kelvo::testing::TemporaryDirectory root{"live-bench"};
    std::unique_ptr<kelvo::testing::NginxServer> nginx;
    std::unique_ptr<kelvo::testing::BackgroundProcess> publisher;
    std::string url;

    LiveStream()
    {
        kelvo::testing::NginxOptions options;
        options.rtmp = true;
        nginx = std::make_unique<kelvo::testing::NginxServer>(root.path(), options);
        url = nginx->rtmpUrl("bench");
        publisher = std::make_unique<kelvo::testing::BackgroundProcess>(std::vector<std::string>{
            "ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-stream_loop", "-1", "-i", fullHdFile(10).string(),
            "-c", "copy", "-f", "flv", url});
        // The stream is up once a reader gets a frame of it.
        runProcess({"ffmpeg", "-hide_banner", "-loglevel", "error", "-i", url, "-frames:v", "1", "-f", "null", "-"});
    }
};

// Seconds from OpenVideoUrl to the first frame callback; negative when none came.
double engineFirstFrame(const std::string& url)
{
    struct Waiter {
        std::mutex mutex;
        std::condition_variable arrived;
        bool frame = false;
        static void callback(const VelVideoFrame*, int64_t user)
        {
            auto* self = reinterpret_cast<Waiter*>(user);
            std::lock_guard lock(self->mutex);
            self->frame = true;
            self->arrived.notify_all();
        }
    } waiter;
    const auto started = std::chrono::steady_clock::now();
    const int64_t handle = ZU_ROVAR_Velplayer_OpenVideoUrl(url.c_str(), "bench", 1);
    ZU_ROVAR_Velplayer_SetVelVideoFrameCallBack(handle, &Waiter::callback, reinterpret_cast<int64_t>(&waiter));
    ZU_ROVAR_Velplayer_Play_Live(handle);
    bool arrived;
    {
        std::unique_lock lock(waiter.mutex);
        arrived = waiter.arrived.wait_for(lock, std::chrono::seconds(30), [&] { return waiter.frame; });
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ZU_ROVAR_Velplayer_Close(handle, 0);
    return arrived ? seconds : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void LiveRtmpFirstFrameEngineVsFfmpegVsMpv(benchmark::State& state)
{
    LiveStream stream;
    for (auto _ : state) {
        std::vector<double> engine;
        std::vector<double> ffmpeg;
        std::vector<double> mpv;
        for (int round = 0; round < kRounds; ++round) {
            const double seconds = engineFirstFrame(stream.url);
            if (seconds < 0) {
                state.SkipWithError("no frame from the engine");
                return;
            }
            engine.push_back(seconds);
            const ProcessCost f = runProcess({"ffmpeg", "-hide_banner", "-loglevel", "error", "-i", stream.url,
                                              "-frames:v", "1", "-f", "null", "-"});
            const ProcessCost m = runProcess(
                {"mpv", "--no-config", "--vo=null", "--ao=null", "--frames=1", "--really-quiet", stream.url});
            if (f.exitCode != 0 || m.exitCode != 0) {
                state.SkipWithError("ffmpeg or mpv failed");
                return;
            }
            ffmpeg.push_back(f.wallSeconds);
            mpv.push_back(m.wallSeconds);
        }
        state.counters["engine_first_frame_s"] = median(engine);
        state.counters["ffmpeg_first_frame_s"] = median(ffmpeg);
        state.counters["mpv_first_frame_s"] = median(mpv);
        state.counters["engine_vs_ffmpeg"] = median(engine) / median(ffmpeg);
        state.counters["engine_vs_mpv"] = median(engine) / median(mpv);
    }
}
BENCHMARK(LiveRtmpFirstFrameEngineVsFfmpegVsMpv)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace engine_bench
