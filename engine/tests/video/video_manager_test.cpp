// Video manager: packets in, decoded frames out, buffering messages, refusals and stops.
#include "video/video_manager.h"

#include "demuxed_video.h"
#include "fake_video_player.h"

#include <kelvo_testing/fixtures.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace vel {
namespace {

using test::FakeVideoPlayer;

// Takes frames off the manager's queue as a display would, keeping their times.
class FrameDrain {
public:
    // With the manager's own rendering stopped, this thread is left as the taker of queued frames.
    // If both ran, the frames would be split between them and the collected times would have gaps.
    explicit FrameDrain(VideoManager& manager) : manager_(manager)
    {
        // This drain stands in for the display side.
        manager_.output().stopRender();
        // Joined in the destructor.
        thread_ = std::thread([this] {
            QueuedFrame frame;
            // A pop that yields nothing comes back to this test, so the thread notices stop_ even
            // when no further frame arrives.
            while (!stop_) {
                if (!manager_.frames().pop(frame, 10))
                    continue;
                // Held until the end of the iteration: a waiter woken by the notify below gets the
                // mutex only once the sizes are stored and the frame is released.
                std::lock_guard lock(mutex_);
                pts_.push_back(frame.frame.pts);
                streamTimes_.push_back(frame.frame.privateTime[0]);
                taken_.notify_all();
                sizes_.emplace_back(frame.frame.width, frame.frame.height);
                // The values are copied out above first; after this call the thread no longer
                // touches the frame.
                manager_.frames().release(frame);
            }
        });
    }
    // The thread uses the manager until the join, so the drain has to be destroyed first. The
    // tests declare it after the manager, and reverse destruction order then does this even when
    // an ASSERT leaves the test early.
    ~FrameDrain()
    {
        stop_ = true;
        thread_.join();
    }
    std::vector<int64_t> pts()
    {
        std::lock_guard lock(mutex_);
        return pts_;
    }

    // Bounded, so a broken path fails instead of hanging.
    bool waitFor(size_t n)
    {
        std::unique_lock lock(mutex_);
        // The count never shrinks, so frames that arrived before the call are included and an
        // earlier notify cannot be missed. On timeout the result is the predicate's value at that
        // moment.
        return taken_.wait_for(lock, std::chrono::seconds(20), [&] { return pts_.size() >= n; });
    }
    std::vector<int64_t> streamTimes()
    {
        std::lock_guard lock(mutex_);
        return streamTimes_;
    }

private:
    VideoManager& manager_;
    std::atomic<bool> stop_{false};
    // Guards the three vectors below. Times and stream times are appended under one lock, so the
    // same index in both belongs to the same frame.
    std::mutex mutex_;
    std::condition_variable taken_;
    std::vector<int64_t> pts_;
    std::vector<int64_t> streamTimes_;
    std::vector<std::pair<int32_t, int32_t>> sizes_;
    // Started in the constructor body, when the mutex, the condition variable and the vectors it
    // uses already exist.
    std::thread thread_;
};

// Up to four frames may be missing at the end: a decoder that reorders pictures holds some back
// until later packets arrive, and the test pushes nothing after the last one.
TEST(VideoManager, DecodesEveryPushedPacketIntoTheFrameQueue)
{
    // The second argument asks for Annex B framing, which is why setVideoCodec below gets the
    // codec id without any parameters.
    const auto video = test::demuxVideo(kelvo::testing::h264AacMp4(), true);
    FakeVideoPlayer player;
    VideoManager manager(player);
    manager.setVideoCodec(video.codecId);
    ASSERT_TRUE(manager.start());
    FrameDrain drain(manager);
    for (const auto& packet : video.packets)
        manager.pushPacket(packet.packet());
    ASSERT_TRUE(drain.waitFor(video.packets.size() - 4));
    manager.stop();

    // The drain is still running here, so it works on a copy, which may hold more frames than
    // waitFor asked for.
    const auto pts = drain.pts();
    ASSERT_GE(pts.size(), video.packets.size() - 4);
    // A constant step of 40 ms proves both order and completeness: one dropped frame would show as
    // 80, and pictures left in decoding order would give negative steps.
    for (size_t i = 1; i < pts.size(); ++i)
        EXPECT_EQ(pts[i] - pts[i - 1], 40) << "frame " << i;
    // Many frames of one size pass through, yet the size may be announced only once.
    EXPECT_EQ(player.count(VEL_MSG_PICTURE_SIZE_CHANGED), 1u);
    ASSERT_EQ(player.count(VEL_MSG_DISPLAY_SIZE), 1u);
    for (const auto& m : player.messages())
        if (m.code == VEL_MSG_DISPLAY_SIZE) {
            EXPECT_EQ(m.a1, 320);
            EXPECT_EQ(m.a2, 240);
        }
    EXPECT_EQ(player.width, 320);
    // A frame cannot come out without its packet going in, so the packet count is at least the
    // frame count; it may be higher by the frames still held back.
    EXPECT_GE(player.countedPackets, static_cast<int>(pts.size()));
}

TEST(VideoManager, StreamTimeUnitsTravelWithTheirFrames)
{
    // Live senders do not reorder pictures, so each packet's frame comes out with it.
    auto video = test::demuxVideo(
        kelvo::testing::fixture({"no-bframes", "mp4",
                                 {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-c:v", "libx264",
                                  "-bf", "0", "-pix_fmt", "yuv420p"}}),
        true);
    FakeVideoPlayer player;
    VideoManager manager(player);
    ASSERT_TRUE(manager.start());
    FrameDrain drain(manager);
    for (auto& packet : video.packets) {
        // A stream-time unit in front of the picture: 1,000,000 + pts.
        const uint64_t time = 1000000 + static_cast<uint64_t>(packet.record.pts);
        // A start code and type byte 19, followed by eleven bytes: the 64-bit time, high byte
        // first, with 0xFF at positions 2, 5 and 8. For pts 40 the time is 1000040, or 0x0F4268,
        // and the eleven bytes are 00 00 FF 00 00 FF 00 0F FF 42 68.
        std::vector<uint8_t> unit = {0, 0, 0, 1, 19};
        // The index of the next time byte drops only in the branch that writes one, so the eight
        // bytes skip the 0xFF positions without loss. No more than two time bytes stand together,
        // so the zeros of a small time cannot form a start code inside the unit.
        for (int position = 0, next = 7; position < 11; ++position)
            unit.push_back(position == 2 || position == 5 || position == 8 ? 0xFF
                                                                            : static_cast<uint8_t>(time >> (8 * next--)));
        // The unit has to be in place before packet() is called, so that the pushed packet covers
        // the longer data.
        packet.bytes.insert(packet.bytes.begin(), unit.begin(), unit.end());
        manager.pushPacket(packet.packet());
    }
    ASSERT_TRUE(drain.waitFor(20));
    manager.stop();
    // Copied before the stream times on purpose: the drain appends to both vectors together, so
    // the later copy is at least as long and times[i] below stays in range.
    const auto pts = drain.pts();
    const auto times = drain.streamTimes();
    ASSERT_GE(pts.size(), 20u);
    for (size_t i = 0; i < pts.size(); ++i)
        EXPECT_EQ(times[i], 1000000 + pts[i]) << "frame " << i;
}

// One 16x16 H.264 picture as MP4 carries it: avcC parameters and one
// length-prefixed IDR slice (Constrained Baseline, so no reordering delay).
const uint8_t kTinyAvcC[] = {
    0x01, 0x42, 0xC0, 0x0A, 0xFF, 0xE1, 0x00, 0x16, 0x67, 0x42, 0xC0, 0x0A, 0xD9, 0x1E, 0xC0, 0x44,
    0x00, 0x00, 0x03, 0x00, 0x04, 0x00, 0x00, 0x03, 0x00, 0xC8, 0x3C, 0x48, 0x99, 0x20, 0x01, 0x00,
    0x05, 0x68, 0xCB, 0x83, 0xCB, 0x20,
};
const uint8_t kTinyIdrSlice[] = {
    0x65, 0x88, 0x84, 0x0C, 0x7E, 0xC1, 0xD0, 0x24, 0x1B, 0x3F, 0x00, 0x82, 0xA6, 0x18, 0xAF, 0x23,
    0x42, 0xC8, 0x59, 0x6B, 0xCE, 0xC1, 0xBD, 0x1B, 0xBC, 0x7B, 0xE0, 0xE2, 0x56, 0xCC, 0x78, 0x6A,
    0xF3, 0x67, 0x57, 0x3A, 0xC4, 0x52, 0x7E, 0xDE, 0x18, 0x7C, 0xF9, 0x07, 0x7E, 0xE0, 0xE0, 0xA2,
    0x03, 0x9A, 0x44, 0x3D, 0x1D, 0x3A, 0x2E, 0x6D, 0x1C, 0xF4, 0x47, 0x96, 0x53, 0x78, 0x40, 0x22,
    0x09, 0x44, 0x00, 0xA2, 0xAE, 0x46, 0x32, 0x85, 0xE2, 0x91, 0x10, 0x7D, 0xE4, 0xA1, 0xDE, 0xB4,
    0x04, 0x50, 0xCB, 0x8A, 0xEF, 0xF9, 0xDC, 0xBC, 0x00, 0x2F, 0x19, 0xE6, 0xA4, 0xA9, 0x37, 0xD5,
    0xA6, 0x32, 0xC9, 0x74, 0x12, 0x2A, 0x6F, 0x55, 0xC8, 0x55, 0x2D, 0x21, 0xE5, 0x47, 0xF5, 0xB6,
    0x29, 0xE6, 0xA4, 0x9A, 0xC1, 0x5A,
};

// The picture's access unit led by a user-data SEI unit of `seiLength` bytes, all
// behind 4-byte lengths. An SEI of 256 to 511 bytes has a length of 00 00 01 xx.
std::vector<uint8_t> lengthPrefixedAccessUnit(size_t seiLength)
{
    // The payload size is coded as 255 plus a last byte. Four header bytes and one closing byte
    // surround the payload, so for 267 it is 262 bytes long and the last byte is 7. This form
    // works for seiLength from 260 to 514; beyond that another 255 would be needed.
    std::vector<uint8_t> unit = {6, 5, 255, static_cast<uint8_t>(seiLength - 5 - 255)};
    // The filler contains no zero bytes, so the payload needs no emulation prevention. The 0x80
    // after it is the stop bit that closes the unit.
    unit.resize(seiLength - 1, 0x55);
    unit.push_back(0x80);
    std::vector<uint8_t> out;
    auto append = [&out](const uint8_t* bytes, size_t length) {
        // Big-endian length: 300 is 0x12C and gives 00 00 01 2C.
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(length >> shift));
        out.insert(out.end(), bytes, bytes + length);
    };
    // The SEI goes first so that its length forms the very first bytes of the packet, where a
    // check for a start code would look.
    append(unit.data(), unit.size());
    append(kTinyIdrSlice, sizeof kTinyIdrSlice);
    return out;
}

TEST(VideoManager, LengthPrefixedUnitsThatLookLikeMarkersAreDecoded)
{
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    ASSERT_NE(parameters, nullptr);
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = AV_CODEC_ID_H264;
    parameters->width = 16;
    parameters->height = 16;
    // FFmpeg requires extradata from its own allocator, since avcodec_parameters_free releases it,
    // with zeroed padding behind the data because its bit readers may read past the end. The
    // padding is not counted in extradata_size.
    parameters->extradata = static_cast<uint8_t*>(av_mallocz(sizeof kTinyAvcC + AV_INPUT_BUFFER_PADDING_SIZE));
    ASSERT_NE(parameters->extradata, nullptr);
    std::memcpy(parameters->extradata, kTinyAvcC, sizeof kTinyAvcC);
    parameters->extradata_size = static_cast<int>(sizeof kTinyAvcC);

    // Lengths 00 00 01 0B and 00 00 01 11: a start code and the end-of-stream
    // type, then the background type, if the lengths were read as start codes.
    std::vector<std::vector<uint8_t>> units = {lengthPrefixedAccessUnit(267), lengthPrefixedAccessUnit(273),
                                               lengthPrefixedAccessUnit(300)};
    // Checks the test's own input: with other lengths the test would pass without ever showing the
    // decoder a misleading prefix.
    ASSERT_EQ(std::vector<uint8_t>(units[0].begin(), units[0].begin() + 4), (std::vector<uint8_t>{0, 0, 1, 0x0B}));
    ASSERT_EQ(std::vector<uint8_t>(units[1].begin(), units[1].begin() + 4), (std::vector<uint8_t>{0, 0, 1, 0x11}));
    const int64_t times[] = {0, 40, 400};

    FakeVideoPlayer player;
    VideoManager manager(player);
    manager.setVideoCodec(AV_CODEC_ID_H264, parameters);
    // Freed before start(), so the test also demands that setVideoCodec keeps what it needs and
    // not the caller's pointer.
    avcodec_parameters_free(&parameters);
    ASSERT_TRUE(manager.start());
    FrameDrain drain(manager);
    for (size_t i = 0; i < units.size(); ++i) {
        MediaPacket packet{units[i].data(), static_cast<int32_t>(units[i].size()), kPacketVideo, static_cast<int32_t>(i),
                           1, times[i], times[i], 40, 0};
        manager.pushPacket(packet);
    }
    // Without reordering no picture is held back, so the full three are expected here, unlike in
    // the first test. EXPECT lets the checks below still report which marker was misread.
    EXPECT_TRUE(drain.waitFor(units.size()));
    manager.stop();
    EXPECT_EQ(drain.pts(), (std::vector<int64_t>{0, 40, 400}));
    // These two checks cover the two misreadings: 0B taken as an end of stream, and 11 taken as a
    // background request.
    EXPECT_EQ(player.count(VEL_MSG_END_OF_STREAM), 0u);
    EXPECT_FALSE(manager.connectInBackground());
}

TEST(VideoManager, VideoOnlyLiveStreamReportsBufferingAroundAnEmptyQueue)
{
    const auto video = test::demuxVideo(kelvo::testing::videoOnlyMp4(), true);
    FakeVideoPlayer player;
    VideoManager manager(player);
    ASSERT_TRUE(manager.start());
    FrameDrain drain(manager);
    // Awaited before the first push, so this start belongs to the queue that is empty from the
    // outset and not to one that ran dry.
    ASSERT_TRUE(player.waitFor(VEL_MSG_BUFFERING_START));
    // Buffering ends with the packet at 3920 ms, so decoding (which waits for
    // that) cannot drain the queue while packets are still coming.
    player.cacheTarget = 3900;
    for (const auto& packet : video.packets)
        manager.pushPacket(packet.packet());
    ASSERT_TRUE(player.waitFor(VEL_MSG_BUFFERING_END));
    // Once everything is decoded and displayed the queue runs dry: buffering again.
    ASSERT_TRUE(player.waitFor(VEL_MSG_BUFFERING_START, 2));
    // Stopped before the messages are read, so that the sequence compared below is complete.
    manager.stop();
    const auto codes = player.codes();
    const std::vector<int64_t> expected = {VEL_MSG_BUFFERING_START, VEL_MSG_PICTURE_SIZE_CHANGED,
                                           VEL_MSG_DISPLAY_SIZE, VEL_MSG_BUFFERING_START};
    // The end of buffering is raced by the decoder's size messages, so its place in the sequence
    // is left open and its number is checked separately.
    std::vector<int64_t> withoutEnd;
    for (auto code : codes)
        if (code != VEL_MSG_BUFFERING_END)
            withoutEnd.push_back(code);
    EXPECT_EQ(withoutEnd, expected);
    EXPECT_EQ(player.count(VEL_MSG_BUFFERING_END), 1u);
    // The target was set after the first buffering start, so 7800, twice 3900, comes from the
    // second one alone.
    EXPECT_EQ(player.cacheTarget, 7800) << "an empty video-only queue grows the cache target";
}

TEST(VideoManager, PreviewReplaysTheCachedPacketsAndAnnouncesEachWrap)
{
    const auto video = test::demuxVideo(kelvo::testing::videoOnlyMp4(), true);
    FakeVideoPlayer player;
    player.previewMs = 3000;
    VideoManager manager(player);
    ASSERT_TRUE(manager.start());
    FrameDrain drain(manager);
    for (size_t i = 0; i < 25; ++i)
        manager.pushPacket(video.packets[i].packet());
    player.previewClosed = true;  // the live source is gone: what is cached is all there is
    // Waiting for a second wrap shows that the replay goes on after its first return to the
    // beginning.
    ASSERT_TRUE(player.waitFor(VEL_MSG_PREVIEW_WRAPPED, 2));
    // Equal to the number pushed: decoding in preview must not take packets out of the queue.
    EXPECT_EQ(manager.queuedPackets(), 25) << "preview packets stay cached";
    manager.stop();
}

TEST(VideoManager, EndedStreamReportsTheEndOnceItsLastPacketIsDecoded)
{
    const auto video = test::demuxVideo(kelvo::testing::videoOnlyMp4(), true);
    FakeVideoPlayer player;
    VideoManager manager(player);
    ASSERT_TRUE(manager.start());
    FrameDrain drain(manager);
    // Set before the pushes, so whenever the queue runs empty afterwards this means the end and
    // not a gap to buffer through.
    manager.setStreamEnded(true);
    for (size_t i = 0; i < 20; ++i)
        manager.pushPacket(video.packets[i].packet());
    ASSERT_TRUE(player.waitFor(VEL_MSG_END_OF_STREAM));
    manager.stop();
    // At most the buffering of the start (a fast first push can even skip that).
    EXPECT_LE(player.count(VEL_MSG_BUFFERING_START), 1u) << "an ended stream does not buffer again";
}

TEST(VideoManager, RefusesOversizedPacketsAndFramesWithoutTime)
{
    FakeVideoPlayer player;
    player.bufferingFlag = true;  // keeps the decode thread away from the queue
    player.noAudio = false;
    player.stream = 2;
    VideoManager manager(player);
    ASSERT_TRUE(manager.start());
    // Exactly the arena's size is already too much, while 1024 bytes less is accepted, so the two
    // pushes enclose the limit.
    std::vector<uint8_t> huge(VideoManager::kPacketArenaBytes, 0);
    MediaPacket packet{huge.data(), static_cast<int32_t>(huge.size()), kPacketVideo, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(manager.pushPacket(packet), 0);
    EXPECT_EQ(manager.queuedPackets(), 0);
    packet.size -= 1024;
    manager.pushPacket(packet);
    EXPECT_EQ(manager.queuedPackets(), 1);

    // One buffer serves as all three planes: 4096 bytes cover the 64x64 luma, and each 32x32
    // chroma plane needs only 1024.
    std::vector<uint8_t> plane(64 * 64, 16);
    VelVideoFrame frame{};
    frame.planes[0] = frame.planes[1] = frame.planes[2] = plane.data();
    frame.lineSizes[0] = 64;
    frame.lineSizes[1] = frame.lineSizes[2] = 32;
    frame.width = frame.height = 64;
    frame.kind = VEL_FRAME_YUV420;
    // The frame is otherwise well formed, so the refusal can only come from the negative time.
    frame.pts = -1;
    EXPECT_FALSE(manager.onDecodedFrame(frame, {}));
    // The refused frame must not announce a picture size either.
    EXPECT_TRUE(player.messages().empty());
    manager.stop();
}

TEST(VideoManager, FirstFrameLargerThanThePoolRebuildsIt)
{
    FakeVideoPlayer player;
    VideoManager manager(player);
    ASSERT_TRUE(manager.start());
    // With nobody taking frames, the one handed in stays queued and can be counted at the end.
    manager.output().stopRender();
    std::vector<uint8_t> luma(3840 * 2160, 16), chroma(1920 * 1080, 128);
    VelVideoFrame frame{};
    frame.planes[0] = luma.data();
    frame.planes[1] = frame.planes[2] = chroma.data();
    frame.lineSizes[0] = 3840;
    frame.lineSizes[1] = frame.lineSizes[2] = 1920;
    frame.width = 3840;
    frame.height = 2160;
    frame.kind = VEL_FRAME_YUV420;
    frame.pts = 0;
    EXPECT_EQ(manager.frames().poolBytes(), VideoManager::kInitialPoolBytes);
    // Called directly, so the pool is tested without encoding and decoding a 4K clip.
    EXPECT_TRUE(manager.onDecodedFrame(frame, {}));
    // One frame takes 3840 x 2160 x 1.5 = 12,441,600 bytes; 48 MiB has room for four of them, but
    // not five.
    EXPECT_EQ(manager.frames().poolBytes(), 48 * VideoFrameQueue::kMiB);
    EXPECT_EQ(manager.frames().size(), 1u);
    manager.stop();
}

TEST(VideoManager, StopReleasesAProducerWaitingOnAFullQueue)
{
    FakeVideoPlayer player;
    // Keeps the decode thread from emptying the queue, so the producer is certain to run into the
    // limit.
    player.bufferingFlag = true;
    player.noAudio = false;
    player.audioEmpty = false;
    player.stream = 2;
    VideoManager manager(player);
    ASSERT_TRUE(manager.start());
    std::vector<uint8_t> payload(1024 * 1024, 0);
    std::atomic<int> pushed{0};
    std::thread producer([&] {
        for (int i = 0; i < 40; ++i) {
            MediaPacket packet{payload.data(), static_cast<int32_t>(payload.size()), kPacketVideo, i, i % 10 == 0,
                               i * 400, i * 400, 0, 0};
            manager.pushPacket(packet);
            ++pushed;
        }
    });
    // Fourteen packets of 1 MiB have to fit into the arena, or this loop would never end; keep the
    // number within its capacity when either changes.
    while (manager.queuedPackets() < 14)
        std::this_thread::yield();
    // Has to come before the join, which would otherwise wait for a producer blocked in
    // pushPacket. Reaching 40 then shows that the blocked push returned and that the later ones
    // did not block either.
    manager.stop();
    producer.join();
    EXPECT_EQ(pushed, 40);
}

}  // namespace
}  // namespace vel
