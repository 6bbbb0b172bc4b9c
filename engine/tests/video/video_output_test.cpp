// The render thread's RGBA frames against ffmpeg's own conversion, snapshots, and the window path.
#include "video/sdl_video_window.h"
#include "video/video_manager.h"

#include "demuxed_video.h"
#include "fake_video_player.h"
#include "rgba_frames.h"

#include <kelvo_testing/fixtures.h>
#include <kelvo_testing/process.h>
#include <kelvo_testing/temporary_directory.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace vel {
namespace {

using test::compare;
using test::Difference;
using test::FakeVideoPlayer;
using test::FrameCollector;
using test::RgbaFrame;

// Plays a file through a video-only live player until `minimum` frames reached the callback.
std::vector<RgbaFrame> playToRgba(const test::DemuxedVideo& video, bool annexB, size_t minimum, void* window = nullptr)
{
    // Declared outside the block below, so both outlive the manager, whose threads report to them.
    FakeVideoPlayer player;
    FrameCollector collector;
    {
        VideoManager manager(player);
        // Window, callback and codec are set before start(), so that the first decoded frame
        // already finds them.
        manager.output().setNativeWindow(window);
        manager.output().setFrameCallback(&FrameCollector::callback, reinterpret_cast<int64_t>(&collector));
        manager.setVideoCodec(video.codecId, annexB ? nullptr : video.parameters);
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions need a function returning
        // void.
        EXPECT_TRUE(manager.start());
        for (const auto& packet : video.packets)
            manager.pushPacket(packet.packet());
        EXPECT_TRUE(collector.waitFor(minimum));
    }
    // The manager is gone by now, so no render thread can still add frames while they are moved
    // out. The move is explicit because a member of a local object would otherwise be copied.
    return std::move(collector.frames);
}

// The framing flag decides two things that must agree: how the file is demuxed and whether the
// decoder receives the container's parameters.
struct RgbaCase {
    const char* name;
    kelvo::testing::MediaSpec media;
    bool annexB;
};

kelvo::testing::MediaSpec clip(const char* name, const char* extension, const char* size,
                               std::vector<std::string> encoding)
{
    // The encoding options are appended after the input, where ffmpeg applies them to the output
    // file. One second at 25 frames per second gives the 25 frames that the tests count on.
    std::vector<std::string> args = {"-f", "lavfi", "-i", std::string("testsrc=size=") + size + ":rate=25:duration=1"};
    args.insert(args.end(), encoding.begin(), encoding.end());
    return {name, extension, args};
}

TEST(VideoOutput, RgbaFramesMatchFfmpegForEvenOddLimitedAndFullRange)
{
    // The odd sizes use ffv1 in Matroska because libx264 refuses odd dimensions for 4:2:0. With
    // 321x241 the chroma planes are 161x121, rounded up, which exercises the last column and row.
    const std::vector<RgbaCase> cases = {
        {"even limited h264, live framing",
         clip("rgba-even-limited", "mp4", "320x240", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}), true},
        {"even full range h264",
         clip("rgba-even-full", "mp4", "320x240",
              {"-vf", "scale=out_range=full", "-color_range", "pc", "-pix_fmt", "yuvj420p", "-c:v", "libx264"}),
         false},
        {"even limited bt709",
         clip("rgba-even-bt709", "mp4", "320x240",
              {"-vf", "scale=out_color_matrix=bt709", "-colorspace", "bt709", "-color_primaries", "bt709",
               "-color_trc", "bt709", "-pix_fmt", "yuv420p", "-c:v", "libx264"}),
         false},
        {"odd limited", clip("rgba-odd-limited", "mkv", "321x241", {"-pix_fmt", "yuv420p", "-c:v", "ffv1"}), false},
        {"odd full range",
         clip("rgba-odd-full", "mkv", "321x241",
              {"-vf", "scale=out_range=full", "-color_range", "pc", "-pix_fmt", "yuvj420p", "-c:v", "ffv1"}),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = kelvo::testing::fixture(c.media);
        const auto video = test::demuxVideo(file, c.annexB);
        const auto reference = test::referenceRgbaFrames(file, video.width, video.height);
        ASSERT_EQ(reference.size(), 25u);
        // Fewer than the 25 encoded frames are required, since the decoder may hold back the last
        // ones.
        const auto frames = playToRgba(video, c.annexB, 20);
        ASSERT_GE(frames.size(), 20u);
        // Frames are paired by index, so a frame dropped or repeated at the start would show as a
        // colour difference in the frames after it.
        for (size_t i = 0; i < frames.size() && i < reference.size(); ++i) {
            // Sizes are asserted first, as comparing pixels of different layouts would say nothing
            // about colour.
            ASSERT_EQ(frames[i].width, video.width);
            ASSERT_EQ(frames[i].height, video.height);
            const Difference d = compare(frames[i].pixels, reference[i]);
            // The two limits complement each other: the mean catches a slight shift over the whole
            // picture, as from a wrong range or matrix, and the share catches a few badly wrong
            // values, as along an edge.
            EXPECT_LT(d.mean, 0.5) << "frame " << i;
            EXPECT_LT(d.shareAbove4, 0.001) << "frame " << i << " max " << d.maximum;
        }
    }
}

TEST(VideoOutput, LetterboxKeepsTheAspectCentred)
{
    struct Case {
        int32_t ww, wh, fw, fh;
        DisplayRect expected;
    };
    // In the first case the sides would allow scales of 2 and 1; the smaller one applies, and the
    // spare 640 pixels are split into 320 on either side. The second case does the same
    // vertically: (960 - 480) / 2 = 240. A zero side gives an empty rectangle.
    const std::vector<Case> cases = {
        {1280, 480, 640, 480, {320, 0, 640, 480}},
        {640, 960, 640, 480, {0, 240, 640, 480}},
        {640, 480, 640, 480, {0, 0, 640, 480}},
        {0, 480, 640, 480, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const DisplayRect r = letterbox(c.ww, c.wh, c.fw, c.fh);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.w, c.expected.w);
        EXPECT_EQ(r.h, c.expected.h);
    }
}

std::filesystem::path shortClip()
{
    return kelvo::testing::fixture(clip("output-short", "mp4", "160x120", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}));
}

TEST(VideoOutput, AWindowThatCannotBeUsedStillLeavesTheCallback)
{
    // The dummy driver cannot wrap a foreign window, like a host without a display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    const auto video = test::demuxVideo(shortClip(), true);
    // Its address serves as a window handle that is not null but belongs to no window, so the
    // window path is tried and has to fail.
    int fakeWindow = 0;
    const auto frames = playToRgba(video, true, 10, &fakeWindow);
    EXPECT_GE(frames.size(), 10u);
}

TEST(VideoOutput, CallbackLateInstalledGetsTheNextFramesAndRemovedViewStopsThem)
{
    const auto video = test::demuxVideo(shortClip(), true);
    FakeVideoPlayer player;
    // Declared before the manager and therefore destroyed after it, so the callback's target stays
    // valid while the render thread runs.
    FrameCollector collector;
    VideoManager manager(player);
    ASSERT_TRUE(manager.start());
    for (size_t i = 0; i < 10; ++i)
        manager.pushPacket(video.packets[i].packet());
    // Makes sure that frames were already decoded with no callback installed, so the installation
    // below really is a late one.
    ASSERT_TRUE(player.waitFor(VEL_MSG_VIDEO_FRAME_QUEUED, 3));
    manager.output().setFrameCallback(&FrameCollector::callback, reinterpret_cast<int64_t>(&collector));
    for (size_t i = 10; i < video.packets.size(); ++i)
        manager.pushPacket(video.packets[i].packet());
    ASSERT_TRUE(collector.waitFor(1));

    manager.output().stopRender();
    // Taken after stopRender() has returned; from here on the number must not change.
    const size_t delivered = collector.count();
    // With nobody displaying, decoding stops once five frames wait.
    manager.flushDecoder();
    // The clip is pushed again from its first packet, so there is new material that a render
    // thread still at work would deliver.
    for (const auto& packet : video.packets)
        manager.pushPacket(packet.packet());
    // Ends early when the queue is full and otherwise after 3000 rounds, so the check below is
    // reached either way.
    for (int i = 0; i < 3000 && manager.frames().size() < VideoManager::kMaxQueuedFrames; ++i)
        player.waitFor(VEL_MSG_VIDEO_FRAME_QUEUED, 1000, std::chrono::seconds(0));
    EXPECT_EQ(collector.count(), delivered);
    manager.stop();
}

TEST(VideoOutput, PausedPlayerDoesNotRedeliverTheHeldFrame)
{
    const auto video = test::demuxVideo(shortClip(), true);
    FakeVideoPlayer player;
    FrameCollector collector;
    VideoManager manager(player);
    manager.output().setFrameCallback(&FrameCollector::callback, reinterpret_cast<int64_t>(&collector));
    ASSERT_TRUE(manager.start());
    for (const auto& packet : video.packets)
        manager.pushPacket(packet.packet());
    ASSERT_TRUE(collector.waitFor(3));
    player.pausedFlag = true;
    // Once paused, the render thread keeps fetching the held frame: every
    // fetch it makes after this one answers "held", and none is delivered.
    const size_t before = collector.count();
    VelVideoFrame frame{};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(manager.output().pullFrame(frame), 1);
    const size_t afterPulls = collector.count();
    // The render thread may have passed its pause check just before the flag was set, hence the
    // tolerance of one.
    EXPECT_LE(afterPulls, before + 1) << "at most the frame taken just before the pause";
    for (int i = 0; i < 5; ++i)
        manager.output().pullFrame(frame);
    // No tolerance this time: a frame under way at the pause belongs to the first round of pulls,
    // so a further delivery would be the held frame again.
    EXPECT_EQ(collector.count(), afterPulls);
    player.pausedFlag = false;
    // Delivery resumes, which proves that the pause had stopped it and not a lack of frames.
    EXPECT_TRUE(collector.waitFor(afterPulls + 1));
    manager.stop();
}

TEST(VideoOutput, SnapshotWritesTheShownFrameWithItsColours)
{
    kelvo::testing::TemporaryDirectory dir("engine-snap");
    const auto path = (dir.path() / "snap.jpg").string();
    // Limited-range grey: a snapshot that ignores the range comes out lighter.
    const auto file = kelvo::testing::solidColourMp4(40, 40, 40);
    const auto video = test::demuxVideo(file, true);
    FakeVideoPlayer player;
    FrameCollector collector;
    VideoManager manager(player);
    EXPECT_EQ(manager.snap(path.c_str()), -1) << "nothing shown yet";
    manager.output().setFrameCallback(&FrameCollector::callback, reinterpret_cast<int64_t>(&collector));
    ASSERT_TRUE(manager.start());
    for (const auto& packet : video.packets)
        manager.pushPacket(packet.packet());
    ASSERT_TRUE(collector.waitFor(3));
    ASSERT_EQ(manager.snap(path.c_str()), 0);
    // The directory "missing" is never created, so the file cannot be opened and the failure has
    // to reach the caller.
    EXPECT_EQ(manager.snap((dir.path() / "missing" / "snap.jpg").c_str()), -1);
    manager.stop();

    // Reads the JPEG back through ffmpeg, independently of the code that wrote it.
    const auto reference = test::referenceRgbaFrames(path, video.width, video.height);
    ASSERT_EQ(reference.size(), 1u);
    const std::string& pixels = reference.front();
    int64_t sum = 0;
    // Every fourth byte is red, which is enough for a grey picture. The cast matters because char
    // may be signed, and values above 127 would then count as negative.
    for (size_t i = 0; i < pixels.size(); i += 4)
        sum += static_cast<uint8_t>(pixels[i]);
    const double meanRed = static_cast<double>(sum) / static_cast<double>(pixels.size() / 4);
    // Grey 40 is stored in limited range as about 16 + 40 x 219 / 255 = 50. Written without range
    // conversion it would come back as about 50, outside the tolerance of 4, which leaves room for
    // JPEG and rounding losses.
    EXPECT_NEAR(meanRed, 40.0, 4.0);
}

}  // namespace
}  // namespace vel
