// The live video path's start-code filter against FLV made by the ffmpeg
// command (length-prefixed H.264), and its watch for new extra data.
#include "live/annexb_filter.h"
#include "live_media.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <string>
#include <vector>

namespace vel::test {
namespace {

// Takes both forms of the start code, four bytes and three. The size is tested before any byte is
// read, so an empty buffer is never touched, and the comparison is strict: a start code with
// nothing after it does not count.
bool startsWithStartCode(const uint8_t* data, int size)
{
    return (size > 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1) ||
           (size > 3 && data[0] == 0 && data[1] == 0 && data[2] == 1);
}

TEST(AnnexbFilter, LengthPrefixedVideoComesOutWithStartCodes)
{
    AVFormatContext* input = nullptr;
    ASSERT_EQ(avformat_open_input(&input, avFlv().c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(input, nullptr), 0);
    const int video = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(video, 0);
    AnnexbFilter filter;
    ASSERT_TRUE(filter.reset(input->streams[video]->codecpar, input->streams[video]->time_base));
    const AVCodecParameters* decoderView = filter.outputParameters();
    ASSERT_NE(decoderView, nullptr);
    if (decoderView) {
        // The extra data has to change form along with the packets, because a decoder reads its
        // parameter sets from there before the first packet.
        EXPECT_TRUE(startsWithStartCode(decoderView->extradata, decoderView->extradata_size));
    }

    AVPacket* packet = av_packet_alloc();
    int checked = 0;
    // Only video packets count towards the ten. A file that runs out sooner ends the loop as well,
    // and the check on the count after it tells the two apart.
    while (checked < 10 && av_read_frame(input, packet) >= 0) {
        if (packet->stream_index == video) {
            SCOPED_TRACE(checked);
            // Checked on the way in too, so that the start code found on the way out can only come
            // from the filter.
            EXPECT_FALSE(startsWithStartCode(packet->data, packet->size));
            AVPacket* out = filter.filter(packet);
            ASSERT_NE(out, nullptr);
            EXPECT_TRUE(startsWithStartCode(out->data, out->size));
            av_packet_free(&out);
            ++checked;
        }
        // The input packet is reused, so its reference is dropped on every turn, audio included.
        // The filter's result is a packet of its own, freed separately above.
        av_packet_unref(packet);
    }
    EXPECT_EQ(checked, 10);
    av_packet_free(&packet);
    avformat_close_input(&input);
}

TEST(AnnexbFilter, NewExtraDataIsTakenOncePerChange)
{
    AnnexbFilter filter;
    const std::vector<uint8_t> initial = {1, 2, 3};
    // Sets what the first steps are compared with, so the second step's 1, 2, 3 is no news.
    filter.rememberExtraData(initial.data(), initial.size());
    struct Step {
        std::vector<uint8_t> sideData;  // empty: the packet carries none
        bool taken;
    };
    // One filter runs through the whole table, so the order of the steps matters: each is compared
    // with what was taken last. The final 1, 2, 3 counts as new because 1, 2, 4, 5 came before it,
    // although the stream began with the same bytes.
    const Step steps[] = {
        {{}, false},            // no side data
        {{1, 2, 3}, false},     // what the stream started with
        {{1, 2, 4}, true},      // a new parameter set
        {{1, 2, 4}, false},     // repeated with every key frame
        {{1, 2, 4, 5}, true},   // longer
        {{1, 2, 3}, true},      // back to the first
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        AVPacket* packet = av_packet_alloc();
        if (!steps[i].sideData.empty()) {
            uint8_t* side = av_packet_new_side_data(packet, AV_PKT_DATA_NEW_EXTRADATA, steps[i].sideData.size());
            ASSERT_NE(side, nullptr);
            std::copy(steps[i].sideData.begin(), steps[i].sideData.end(), side);
        }
        const uint8_t* data = nullptr;
        size_t size = 0;
        EXPECT_EQ(filter.takeNewExtraData(packet, data, size), steps[i].taken);
        if (steps[i].taken) {
            // Compared before the packet is freed, since the returned pointer may lead into the
            // packet's own side data.
            EXPECT_EQ(std::vector<uint8_t>(data, data + size), steps[i].sideData);
        }
        av_packet_free(&packet);
    }
}

}  // namespace
}  // namespace vel::test
