// Demuxing helper for the audio tests.
#include "demuxed_audio.h"

#include <fstream>
#include <stdexcept>

extern "C" {
#include <libavformat/avformat.h>
}

namespace vel::test {

// Loads the best audio stream of a file into memory through libavformat and hands it out as
// MediaPacket records. The constructor does all the reading and fills payloads_ and packets_ in
// step, while the format context stays open until the destructor. A second helper joins files byte
// for byte.
DemuxedAudio::DemuxedAudio(const std::filesystem::path& file)
{
    if (avformat_open_input(&context_, file.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(context_, nullptr) < 0)
        throw std::runtime_error("cannot open " + file.string());
    const int index = av_find_best_stream(context_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        throw std::runtime_error("no audio in " + file.string());
    const AVRational timeBase = context_->streams[index]->time_base;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(context_, packet) >= 0) {
        if (packet->stream_index == index) {
            payloads_.emplace_back(packet->data, packet->data + packet->size);
            MediaPacket record;
            record.size = packet->size;
            record.kind = kPacketAudio;
            // Example: with a time base of 1/48000, a pts of 96000 becomes 2000 ms.
            record.pts = av_rescale_q(packet->pts, timeBase, AVRational{1, 1000});
            record.dts = av_rescale_q(packet->dts, timeBase, AVRational{1, 1000});
            record.duration = av_rescale_q(packet->duration, timeBase, AVRational{1, 1000});
            record.key = 1;
            packets_.push_back(record);
        }
        // The bytes were copied above, so the packet's reference can go, for packets of other
        // streams too.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // Entry i of both vectors comes from the same packet. The pointers hold only while payloads_
    // stays unchanged.
    for (size_t i = 0; i < packets_.size(); ++i)
        packets_[i].payload = payloads_[i].data();
}

DemuxedAudio::~DemuxedAudio()
{
    avformat_close_input(&context_);
}

void concatenateFiles(const std::vector<std::filesystem::path>& parts, const std::filesystem::path& out)
{
    std::ofstream stream(out, std::ios::binary);
    for (const auto& part : parts) {
        std::ifstream in(part, std::ios::binary);
        stream << in.rdbuf();
    }
}

}  // namespace vel::test
