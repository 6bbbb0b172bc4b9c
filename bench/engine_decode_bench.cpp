// Decode-to-RGBA throughput of the engine's video path next to the ffmpeg
// command on the same 1080p H.264 file, both decoding on one thread.
#include "engine_bench_media.h"

#include "video/aligned_buffer.h"
#include "video/ffmpeg_video_decoder.h"
#include "video/rgba_converter.h"
#include "video/video_frame_queue.h"

#include <benchmark/benchmark.h>

#include <chrono>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace engine_bench {
namespace {

// What the engine does with every decoded frame before the host sees it: a copy
// into the frame pool, then the RGBA conversion of the render thread.
class RgbaSink : public vel::VideoFrameSink {
public:
    // The pool fits the 1080p benchmark file and exists before the decoder can deliver a frame.
    RgbaSink() { queue_.createPool(vel::VideoFrameQueue::poolBytesFor(1920, 1080)); }

    // Each frame goes into the queue and comes out again within the same call, on the decoder's
    // calling thread, so the time of copy and conversion falls inside the decoding time. False
    // tells the decoder that the push, the pop or the conversion failed.
    bool onDecodedFrame(const VelVideoFrame& frame, const vel::FrameColour& colour) override
    {
        if (!queue_.push(frame, colour))
            return false;
        vel::QueuedFrame queued;
        if (!queue_.pop(queued, 0))
            return false;
        const bool converted = converter_.convert(queued.frame, queued.colour, rgba_);
        // Comes after the conversion, which still reads the queued frame, and runs whether or not
        // that succeeded.
        queue_.release(queued);
        frames_ += converted ? 1 : 0;
        benchmark::DoNotOptimize(rgba_.data());
        return converted;
    }
    int64_t frames() const { return frames_; }

private:
    vel::VideoFrameQueue queue_;
    vel::RgbaConverter converter_;
    vel::AlignedBuffer rgba_;
    int64_t frames_ = 0;
};

// Returns frames per second.
double engineDecodeToRgba(const std::vector<Packet>& packets, int64_t& frames)
{
    // Declared before the decoder, which holds a pointer to it, so it is destroyed after the
    // decoder.
    RgbaSink sink;
    vel::FFmpeg_VideoDecoder decoder;
    decoder.setSink(&sink);
    const auto started = std::chrono::steady_clock::now();
    decoder.openDecoder(AV_CODEC_ID_H264);
    for (const Packet& p : packets) {
        if (!p.video())
            continue;
        vel::MediaPacket packet;
        packet.payload = reinterpret_cast<uint8_t*>(const_cast<char*>(p.bytes.data()));
        packet.size = static_cast<int32_t>(p.bytes.size());
        packet.kind = vel::kPacketVideo;
        packet.key = p.key;
        packet.pts = p.pts;
        packet.dts = p.dts;
        decoder.decode(packet);
    }
    // Closed before the clock and the count are read, so frames delivered during the close count
    // in both.
    decoder.close();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    frames = sink.frames();
    return static_cast<double>(frames) / seconds;
}

void DecodeToRgbaEngineVsFfmpeg(benchmark::State& state)
{
    const auto file = fullHdFile(10);
    const std::vector<Packet> packets = readPackets(file);
    // One video packet holds one picture here, so this count stands for the frames ffmpeg decodes:
    // 250 in 2 s of wall time give 125 fps.
    int64_t videoPackets = 0;
    for (const Packet& p : packets)
        videoPackets += p.video() ? 1 : 0;
    double engineFps = 0;
    double ffmpegFps = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        engineFps += engineDecodeToRgba(packets, frames);
        // "-an" leaves the sound out, as the engine loop does, and "format=rgba" forces the same
        // conversion. The wall time includes starting the process.
        const ProcessCost ffmpeg = runProcess(
            {"ffmpeg", "-nostdin", "-v", "error", "-threads", "1", "-i", file.string(), "-an", "-vf", "format=rgba",
             "-f", "null", "-"});
        if (ffmpeg.exitCode != 0)
            state.SkipWithError("the ffmpeg command failed");
        ffmpegFps += static_cast<double>(videoPackets) / ffmpeg.wallSeconds;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["engine_fps"] = engineFps / runs;
    state.counters["ffmpeg_fps"] = ffmpegFps / runs;
    // Both are sums over the same number of runs, so the ratio needs no division by it.
    state.counters["ffmpeg_over_engine"] = ffmpegFps / engineFps;
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(DecodeToRgbaEngineVsFfmpeg)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace engine_bench
