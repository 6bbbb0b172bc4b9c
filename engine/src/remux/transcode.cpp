// Remux worker.
#include "remux/transcode.h"

#include "ffmpeg/ffmpeg_extras.h"
#include "ffmpeg/input_deadline.h"
#include "ffmpeg/timestamp_continuity.h"
#include "foundation/engine_log.h"
#include "video/annexb_codec_probe.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

constexpr const char* kTag = "[transcode]";
constexpr const char* kWhere = "Transcode::process";
constexpr AVRational kMs{1, 1000};
// How much of the asked range a copy may miss at its end and still be whole:
// the last frames' durations and the rounding of a playlist's segment lengths.
constexpr int64_t kRangeToleranceMs = 1000;
// Sound runs without holes; one longer than this is media that never arrived
// (a segment answered with something else). Pictures may legitimately pause.
constexpr int64_t kAudioHoleMs = 1000;
// A damaged input: packets the demuxer marks corrupt beyond one in this many,
// or a time stamp outside the input's announced duration by more than the range
// tolerance plus this share of it (playlists round their segment lengths).
constexpr int64_t kCorruptShareDivisor = 100;
constexpr int64_t kDurationShareDivisor = 20;

struct InterruptState {
    const std::atomic<int32_t>* cancel;
    const vel::ffx::InputExtras* extras;
    // The open is limited like every open attempt of a player; reads have their idle limit.
    const vel::ffx::InputDeadline* opening;
};

int interrupted(void* opaque)
{
    const auto* state = static_cast<const InterruptState*>(opaque);
    // A copy that lost part of its input can no longer be whole: it stops there.
    return state->cancel->load(std::memory_order_acquire) != 0 || state->extras->unrecoverable() ||
           state->extras->lostData() || state->opening->passed();
}

// The hvc1 tag tells players of the MP4 family how the parameter sets are kept;
// other containers have no such tag or refuse it.
bool takesHvc1Tag(const AVOutputFormat* format)
{
    static constexpr const char* kMp4Family[] = {"mp4", "mov", "ipod", "ismv", "3gp", "3g2"};
    for (const char* name : kMp4Family) {
        if (std::strcmp(format->name, name) == 0)
            return true;
    }
    return false;
}

bool keepsStream(const AVStream* stream)
{
    const AVCodecParameters* par = stream->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
        const bool known = par->sample_rate > 0 && par->ch_layout.nb_channels > 0;
        if (!known)
            vel::engineLog(4, "%s,audio param can not find,remove stream \n", kTag);
        return known;
    }
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        const bool known = par->width >= 1 && par->height >= 1;
        if (!known)
            vel::engineLog(4, "%s,video param can not find,remove stream \n", kTag);
        return known;
    }
    return par->codec_type == AVMEDIA_TYPE_SUBTITLE;
}

// The other of H.264 and HEVC when the packet carries that codec's parameter
// sets: the stream changed its codec at a discontinuity its container did not
// announce, and the demuxer hands the new codec's units out as the old one's.
AVCodecID otherCodecIn(const AVStream* in, AVPacket* packet)
{
    const AVCodecID declared = in->codecpar->codec_id;
    if (declared != AV_CODEC_ID_H264 && declared != AV_CODEC_ID_HEVC)
        return AV_CODEC_ID_NONE;
    vel::MediaPacket probe;
    probe.payload = packet->data;
    probe.size = packet->size;
    const auto found = static_cast<AVCodecID>(vel::probeAnnexBCodec(probe));
    return found != AV_CODEC_ID_NONE && found != declared ? found : AV_CODEC_ID_NONE;
}

int64_t rebased(int64_t value, int64_t rebaseInStream, AVRational from, AVRational to)
{
    if (value == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    return av_rescale_q_rnd(value - rebaseInStream, from, to,
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

}  // namespace

Transcode::~Transcode()
{
    cancel_.store(1, std::memory_order_release);
    joinWorker();
}

int32_t Transcode::start(Request request)
{
    if (onWorker()) {
        vel::engineLog(4, "%s a remux cannot restart itself from its own callback\n", kTag);
        return -1;
    }
    // The previous remux has ended or been stopped; its worker may still need joining.
    joinWorker();
    request_ = std::move(request);
    cancel_.store(0, std::memory_order_release);
    lastProgress_ = 0;
    if (!request_.callback)
        return process() == 0 ? 0 : -1;
    std::lock_guard lock(workerMutex_);
    worker_ = std::thread([this] {
        workerId_.store(std::this_thread::get_id(), std::memory_order_release);
        process();
        // Closed from its own callback: nobody else is left to join this thread.
        if (closeWhenDone_) {
            {
                std::lock_guard workerLock(workerMutex_);
                if (worker_.joinable())
                    worker_.detach();
            }
            delete this;
        }
    });
    return 0;
}

void Transcode::stop()
{
    cancel_.store(1, std::memory_order_release);
    // The worker is the caller, inside the job's callback: it ends once that returns.
    if (!onWorker())
        joinWorker();
}

void Transcode::close()
{
    if (onWorker()) {
        cancel_.store(1, std::memory_order_release);
        closeWhenDone_ = true;
        return;
    }
    delete this;
}

void Transcode::joinWorker()
{
    std::thread worker;
    {
        std::lock_guard lock(workerMutex_);
        worker.swap(worker_);
    }
    if (worker.joinable())
        worker.join();
    workerId_.store(std::thread::id{}, std::memory_order_release);
}

void Transcode::report(int64_t kind, int64_t value) const
{
    if (request_.callback)
        request_.callback(kind, value, request_.user);
}

int Transcode::process()
{
    const bool cancelledAtStart = cancel_.load(std::memory_order_acquire) != 0;
    if ((request_.endMs < request_.startMs) || cancelledAtStart) {
        if (!cancelledAtStart) {
            vel::engineLog(4, "%s %s parameters invalid \n", kTag, kWhere);
            report(-1, 0);
        }
        return -1;
    }

    // FFmpeg's own lines name addresses; they go through our scrubbing sink.
    vel::ffx::installFfmpegLogSink();
    vel::ffx::InputExtras extras;
    vel::ffx::InputDeadline opening;
    InterruptState interruptState{&cancel_, &extras, &opening};
    AVDictionary* options = nullptr;
    if (!request_.key.empty()) {
        if (request_.keyType == 2)
            av_dict_set(&options, "decryption_key_vossel", request_.key.c_str(), 0);
        else if (request_.keyType == 1)
            av_dict_set(&options, "decryption_key_Tarn", request_.key.c_str(), 0);
        else
            vel::engineLog(4, "%s %s decrypt key type is unkown \n", kTag, kWhere);
    }
    av_dict_set(&options, "use_discont_fix", "1", 0);
    av_dict_set(&options, "http_persistent", "0", 0);
    // A recording whose playlist has no end mark yet is copied from its first
    // segment until the playlist stopped growing (as a player plays it).
    av_dict_set(&options, "live_start_index", "0", 0);
    av_dict_set(&options, "m3u8_hold_counters", "10", 0);
    extras.takeOptions(&options);

    AVFormatContext* input = avformat_alloc_context();
    AVFormatContext* output = nullptr;
    bool outputOpened = false;
    bool headerWritten = false;
    std::vector<int> streamMap;
    std::vector<int64_t> lastDts;
    int result = 0;
    // What the copy holds: the end of the latest packet written (ms from the range's
    // start), whether it ran up to the end asked for, and the input's duration.
    int64_t writtenEndMs = 0;
    bool reachedEnd = false;
    bool audioHole = false;
    bool timeOutsideInput = false;
    int64_t packetsCopied = 0;
    int64_t packetsCorrupt = 0;
    int64_t inputDurationMs = -1;
    vel::engineLog(2, "%s remux %s from %lld to %lld ms\n", kTag, vel::ffx::addressForLog(request_.url.c_str()).c_str(),
                   static_cast<long long>(request_.startMs), static_cast<long long>(request_.endMs));

    do {
        if (!input) {
            result = AVERROR(ENOMEM);
            break;
        }
        input->interrupt_callback = {&interrupted, &interruptState};
        extras.attach(input);
        opening.start(vel::ffx::openAttemptLimitMs());
        extras.attemptLasts(opening.limitMs());
        result = avformat_open_input(&input, request_.url.c_str(), nullptr, &options);
        opening.clear();
        extras.attemptOver();
        if (result < 0) {
            vel::engineLog(4, "%s avformat_open_input failed ret = %d \n", kTag, result);
            break;
        }
        result = avformat_find_stream_info(input, nullptr);
        if (result < 0) {
            vel::engineLog(4, "%s avformat_find_stream_info failed ret = %d \n", kTag, result);
            break;
        }
        if (request_.startMs != 0 && input->start_time != AV_NOPTS_VALUE) {
            result = av_seek_frame(input, -1, input->start_time + request_.startMs * 1000, AVSEEK_FLAG_BACKWARD);
            if (result < 0) {
                vel::engineLog(4, "%s av_seek_frame failed \n", kTag);
                break;
            }
        }
        if (input->duration > 0)
            inputDurationMs = input->duration / 1000;
        int64_t totalMs = request_.endMs - request_.startMs;
        if (request_.endMs == 0)
            totalMs = inputDurationMs > 0 ? inputDurationMs : 0;
        // Where the copy's time stamps (from the range's start) may lie at most.
        const int64_t announcedMs = inputDurationMs > 0 ? inputDurationMs - request_.startMs : -1;
        const int64_t outsideMarginMs =
            kRangeToleranceMs + (inputDurationMs > 0 ? inputDurationMs / kDurationShareDivisor : 0);
        av_dump_format(input, 0, "input", 0);

        result = avformat_alloc_output_context2(&output, nullptr, nullptr, request_.outputPath.c_str());
        if (result < 0 || !output) {
            vel::engineLog(4, "%s avformat_alloc_output_context2 failed \n", kTag);
            result = result < 0 ? result : AVERROR_UNKNOWN;
            break;
        }
        streamMap.assign(input->nb_streams, -1);
        int referenceVideo = -1;
        int nextIndex = 0;
        for (unsigned i = 0; i < input->nb_streams && result >= 0; ++i) {
            AVStream* in = input->streams[i];
            if (!keepsStream(in))
                continue;
            AVStream* out = avformat_new_stream(output, nullptr);
            if (!out) {
                vel::engineLog(4, "%s avformat_new_stream failed \n", kTag);
                result = AVERROR_UNKNOWN;
                break;
            }
            result = avcodec_parameters_copy(out->codecpar, in->codecpar);
            if (result < 0) {
                vel::engineLog(4, "%s avcodec_parameters_copy failed \n", kTag);
                break;
            }
            out->codecpar->codec_tag = 0;
            if (in->codecpar->codec_id == AV_CODEC_ID_HEVC && takesHvc1Tag(output->oformat))
                out->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
            streamMap[i] = nextIndex++;
            if (in->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                referenceVideo = static_cast<int>(i);
        }
        if (result < 0)
            break;
        lastDts.assign(output->nb_streams, AV_NOPTS_VALUE);
        std::vector<int64_t> audioEndMs(output->nb_streams, AV_NOPTS_VALUE);
        av_dump_format(output, 0, request_.outputPath.c_str(), 1);
        // The copy goes into local files only, whatever the path names.
        output->protocol_whitelist = av_strdup("file");
        if (!(output->oformat->flags & AVFMT_NOFILE)) {
            AVDictionary* outputOptions = nullptr;
            av_dict_set(&outputOptions, "protocol_whitelist", "file", 0);
            result = avio_open2(&output->pb, request_.outputPath.c_str(), AVIO_FLAG_WRITE, nullptr, &outputOptions);
            av_dict_free(&outputOptions);
            if (result < 0) {
                vel::engineLog(4, "%s avio_open failed \n", kTag);
                break;
            }
            outputOpened = true;
        }
        result = avformat_write_header(output, nullptr);
        if (result < 0) {
            vel::engineLog(4, "%s avformat_write_header failed \n", kTag);
            break;
        }
        headerWritten = true;

        int64_t rebaseMs = input->start_time != AV_NOPTS_VALUE ? input->start_time / 1000 : 0;
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            const AVStream* in = input->streams[i];
            if (in->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && in->start_time != AV_NOPTS_VALUE) {
                rebaseMs = av_rescale_q(in->start_time, in->time_base, kMs);
                break;
            }
        }
        bool rebaseTaken = false;
        vel::ffx::TimestampContinuity continuity;
        AVPacket* packet = av_packet_alloc();
        if (!packet) {
            result = AVERROR(ENOMEM);
            break;
        }
        while (cancel_.load(std::memory_order_acquire) == 0) {
            result = extras.classify(input, av_read_frame(input, packet));
            if (result < 0)
                break;
            const int outIndex = packet->stream_index < static_cast<int>(streamMap.size())
                                     ? streamMap[static_cast<size_t>(packet->stream_index)]
                                     : -1;
            if (outIndex < 0) {
                av_packet_unref(packet);
                continue;
            }
            const AVStream* in = input->streams[packet->stream_index];
            AVStream* out = output->streams[outIndex];
            if (const AVCodecID other = otherCodecIn(in, packet); other != AV_CODEC_ID_NONE) {
                // One video stream of a file holds one codec.
                vel::engineLog(4, "%s the video changes from %s to %s, one file cannot hold both \n", kTag,
                               avcodec_get_name(in->codecpar->codec_id), avcodec_get_name(other));
                av_packet_unref(packet);
                result = AVERROR_INVALIDDATA;
                break;
            }
            if (extras.discontinuityFix())
                continuity.apply(packet, in->time_base);
            if (request_.startMs != 0 && !rebaseTaken) {
                const int64_t first = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                if (first != AV_NOPTS_VALUE)
                    rebaseMs = av_rescale_q(first, in->time_base, kMs);
                rebaseTaken = true;
            }
            const int64_t rebaseInStream = av_rescale_q(rebaseMs, kMs, in->time_base);
            packet->pts = rebased(packet->pts, rebaseInStream, in->time_base, out->time_base);
            packet->dts = rebased(packet->dts, rebaseInStream, in->time_base, out->time_base);
            packet->duration = av_rescale_q(packet->duration, in->time_base, out->time_base);
            packet->pos = -1;
            packet->stream_index = outIndex;

            // The range is measured from its own start, as the timestamps now are.
            const bool cutPoint = referenceVideo < 0 ||
                                  (streamMap[static_cast<size_t>(referenceVideo)] == outIndex &&
                                   (packet->flags & AV_PKT_FLAG_KEY));
            if (request_.endMs > 0 && cutPoint && packet->pts != AV_NOPTS_VALUE &&
                packet->pts >= av_rescale_q(request_.endMs - request_.startMs, kMs, out->time_base)) {
                av_packet_unref(packet);
                result = 0;
                reachedEnd = true;
                break;
            }
            const int64_t ptsMs = packet->pts != AV_NOPTS_VALUE ? av_rescale_q(packet->pts, out->time_base, kMs) : 0;
            if (announcedMs > 0 && packet->pts != AV_NOPTS_VALUE &&
                (ptsMs < -outsideMarginMs || ptsMs > announcedMs + outsideMarginMs)) {
                vel::engineLog(4, "%s stream %d jumps to %lld ms, outside the input's %lld ms: the input is damaged \n",
                               kTag, outIndex, static_cast<long long>(ptsMs), static_cast<long long>(announcedMs));
                av_packet_unref(packet);
                timeOutsideInput = true;
                break;
            }
            ++packetsCopied;
            if (packet->flags & AV_PKT_FLAG_CORRUPT)
                ++packetsCorrupt;
            const int32_t progress =
                totalMs > 0 ? static_cast<int32_t>(std::min<int64_t>(99, std::max<int64_t>(0, ptsMs * 100 / totalMs)))
                            : 0;
            if (progress > lastProgress_) {
                report(1, progress);
                lastProgress_ = progress;
            }
            int64_t& last = lastDts[static_cast<size_t>(outIndex)];
            if (last != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE && last >= packet->dts) {
                vel::engineLog(3, "%s trans muxer stream [%d] dts[%lld] > pkt dts[%lld] pts[%lld] \n", kTag, outIndex,
                               static_cast<long long>(last), static_cast<long long>(packet->dts),
                               static_cast<long long>(packet->pts));
                packet->dts = last + 1;
                if (packet->pts != AV_NOPTS_VALUE)
                    packet->pts = std::max(packet->pts, packet->dts);
            }
            const int64_t endMs = packet->pts != AV_NOPTS_VALUE
                                      ? av_rescale_q(packet->pts + std::max<int64_t>(packet->duration, 0),
                                                     out->time_base, kMs)
                                      : -1;
            if (packet->dts != AV_NOPTS_VALUE)
                last = packet->dts;
            if (out->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && packet->dts != AV_NOPTS_VALUE) {
                const int64_t dtsMs = av_rescale_q(packet->dts, out->time_base, kMs);
                int64_t& audioEnd = audioEndMs[static_cast<size_t>(outIndex)];
                if (audioEnd != AV_NOPTS_VALUE && dtsMs > audioEnd + kAudioHoleMs && !audioHole) {
                    vel::engineLog(4, "%s the sound has a hole from %lld to %lld ms \n", kTag,
                                   static_cast<long long>(audioEnd), static_cast<long long>(dtsMs));
                    audioHole = true;
                }
                audioEnd = dtsMs + av_rescale_q(std::max<int64_t>(packet->duration, 0), out->time_base, kMs);
            }
            result = av_interleaved_write_frame(output, packet);
            av_packet_unref(packet);
            if (result == AVERROR_INVALIDDATA) {
                // One damaged frame (a broken audio header the container cannot take)
                // costs that frame, not the lesson.
                vel::engineLog(3, "%s skipped a damaged packet of stream %d at %lld ms \n", kTag, outIndex,
                               static_cast<long long>(ptsMs));
                result = 0;
                continue;
            }
            if (result < 0)
                break;
            writtenEndMs = std::max(writtenEndMs, endMs);
        }
        av_packet_free(&packet);
    } while (false);

    if (headerWritten) {
        const int trailer = av_write_trailer(output);
        if (trailer < 0 && (result >= 0 || result == AVERROR_EOF))
            result = trailer;
    }
    avformat_close_input(&input);
    if (outputOpened)
        avio_closep(&output->pb);
    avformat_free_context(output);
    av_dict_free(&options);

    const bool cancelled = cancel_.load(std::memory_order_acquire) != 0;
    bool done = !cancelled && (result >= 0 || result == AVERROR_EOF);
    if (done && (extras.lostData() || audioHole)) {
        vel::engineLog(4, "%s part of the input could not be read, the copy is not whole \n", kTag);
        done = false;
    }
    if (done && (timeOutsideInput || packetsCorrupt * kCorruptShareDivisor > packetsCopied)) {
        vel::engineLog(4, "%s the input is damaged (%lld of %lld packets marked corrupt), the copy is not whole \n",
                       kTag, static_cast<long long>(packetsCorrupt), static_cast<long long>(packetsCopied));
        done = false;
    }
    if (done && !reachedEnd) {
        // The input ended before the range did: only a range that runs past the
        // input's own end may stop there.
        int64_t expectedMs = inputDurationMs > 0 ? inputDurationMs - request_.startMs : -1;
        if (request_.endMs > 0)
            expectedMs = expectedMs >= 0 ? std::min(expectedMs, request_.endMs - request_.startMs)
                                         : request_.endMs - request_.startMs;
        if (expectedMs > 0 && writtenEndMs + kRangeToleranceMs < expectedMs) {
            vel::engineLog(4, "%s the copy holds %lld of %lld ms, the input ended early \n", kTag,
                           static_cast<long long>(writtenEndMs), static_cast<long long>(expectedMs));
            done = false;
        }
    }
    if (done) {
        report(1, 100);
        report(0, 0);
        return 0;
    }
    // A file that is not the whole lesson must not look like one.
    if (outputOpened) {
        std::error_code error;
        std::filesystem::remove(request_.outputPath, error);
    }
    if (!cancelled) {
        vel::engineLog(4, "%s remux failed ret = %d \n", kTag, result);
        report(-1, 0);
    }
    return -1;
}
