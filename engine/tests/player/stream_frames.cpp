// Demuxing for the player tests.
#include "stream_frames.h"

#include "velplayer_api.h"

#include <kelvo_testing/fixtures.h>

#include <stdexcept>

extern "C" {
#include <libavformat/avformat.h>
}

namespace vel::test {

// Demuxes a media file with libavformat and replays its packets into a player handle.
// readStreamFrames keeps H.264, HEVC, MJPEG and AAC packets in the order the demuxer returns them,
// with times in milliseconds, and writeAll later hands that list to writeStream without pacing. A
// StreamFrames owns copies of its bytes, so one demuxed file can feed several players after the
// demuxer is closed.
size_t StreamFrames::videoCount() const
{
    size_t n = 0;
    for (const auto& f : frames)
        n += f.video() ? 1 : 0;
    return n;
}

StreamFrames readStreamFrames(const std::filesystem::path& file)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("cannot open " + file.string());
    if (avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        throw std::runtime_error("cannot probe " + file.string());
    }
    StreamFrames out;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        const AVStream* stream = format->streams[packet->stream_index];
        const AVCodecID codec = stream->codecpar->codec_id;
        uint32_t type = 0;
        if (codec == AV_CODEC_ID_H264)
            type = 1;
        else if (codec == AV_CODEC_ID_HEVC)
            type = 2;
        else if (codec == AV_CODEC_ID_MJPEG)
            type = 9;
        else if (codec == AV_CODEC_ID_AAC)
            type = 3;
        if (type != 0) {
            // Audio packets leave the size alone; with several video streams, the last packet read
            // decides it.
            if (type != 3) {
                out.width = stream->codecpar->width;
                out.height = stream->codecpar->height;
            }
            const AVRational ms{1, 1000};
            // Times go from the stream's own time base to milliseconds: in MPEG-TS, at 90 kHz, a
            // pts of 3600 becomes 40. The bytes are copied because the unref below gives up the
            // packet's data.
            out.frames.push_back({type, std::string(reinterpret_cast<const char*>(packet->data), packet->size),
                                  av_rescale_q(packet->pts, stream->time_base, ms),
                                  av_rescale_q(packet->dts, stream->time_base, ms),
                                  (packet->flags & AV_PKT_FLAG_KEY) ? 1 : 0});
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return out;
}

std::filesystem::path avTransportStream(int seconds)
{
    const std::string duration = std::to_string(seconds);
    // The length is part of the name, so 12 seconds gives player-av-12s and clips of different
    // lengths never share a name.
    return kelvo::testing::fixture(
        {"player-av-" + duration + "s", "ts",
         {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=" + duration, "-f", "lavfi", "-i",
          "sine=frequency=440:sample_rate=44100:duration=" + duration, "-c:v", "libx264", "-pix_fmt", "yuv420p",
          "-g", "25", "-c:a", "aac", "-ac", "2"}});
}

int writeAll(int64_t handle, const StreamFrames& stream, int64_t ptsOffset)
{
    // A refused frame does not end the loop; later frames are still offered, and 0 means that each
    // one was accepted.
    int refused = 0;
    for (const auto& f : stream.frames) {
        if (ZU_ROVAR_Velplayer_writeStream(handle, f.type, f.bytes.data(), static_cast<int32_t>(f.bytes.size()),
                                           f.pts + ptsOffset, f.dts + ptsOffset, f.key, nullptr) != 0)
            ++refused;
    }
    return refused;
}

}  // namespace vel::test
