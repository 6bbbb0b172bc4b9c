// Frame queue and pool: packed layout for odd sizes, pool limits, concurrent use.
#include "video/video_frame_queue.h"

#include "video/i420_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace vel {
namespace {

// A YUV frame whose planes have padded strides and a recognisable value per plane.
struct PlanarPicture {
    // The padding makes each stride wider than its row, so a copy that takes a plane in one piece
    // instead of row by row ends up with wrong pixels. Values grow with x and y and wrap at 256; U
    // starts at 100 and V at 200, so swapped planes show up.
    PlanarPicture(int32_t w, int32_t h, int32_t padding = 16) : width(w), height(h)
    {
        const I420Layout layout = i420Layout(w, h);
        strides[0] = w + padding;
        strides[1] = strides[2] = layout.chromaWidth + padding;
        planes[0].assign(static_cast<size_t>(strides[0]) * h, 0);
        planes[1].assign(static_cast<size_t>(strides[1]) * layout.chromaHeight, 0);
        planes[2].assign(static_cast<size_t>(strides[2]) * layout.chromaHeight, 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                planes[0][static_cast<size_t>(y * strides[0] + x)] = static_cast<uint8_t>(x + y);
        for (int p = 1; p < 3; ++p)
            for (int32_t y = 0; y < layout.chromaHeight; ++y)
                for (int32_t x = 0; x < layout.chromaWidth; ++x)
                    planes[p][static_cast<size_t>(y * strides[p] + x)] = static_cast<uint8_t>(p * 100 + x + y);
    }
    // The frame points into this picture's planes and owns nothing, so the picture has to outlive
    // its use.
    VelVideoFrame frame(int64_t pts = 0)
    {
        VelVideoFrame f{};
        for (int p = 0; p < 3; ++p) {
            f.planes[p] = planes[p].data();
            f.lineSizes[p] = strides[p];
        }
        f.width = width;
        f.height = height;
        f.kind = VEL_FRAME_YUV420;
        f.pts = pts;
        return f;
    }
    int32_t width;
    int32_t height;
    int32_t strides[3];
    std::vector<uint8_t> planes[3];
};

TEST(VideoFrameQueue, PoolHoldsFourFramesOfTheSizeInWholeMegabytes)
{
    struct Case {
        int32_t width, height;
        int64_t mib;
    };
    // A 1920x1080 frame takes 3,110,400 bytes, four take 12,441,600, which is 11.87 MiB and rounds
    // up to 12. Four frames of 320x240 need less than half a MiB, so 1 is the smallest result
    // here.
    for (const Case c : {Case{1920, 1080, 12}, Case{3840, 2160, 48}, Case{320, 240, 1}, Case{321, 241, 1}})
        EXPECT_EQ(VideoFrameQueue::poolBytesFor(c.width, c.height), c.mib * VideoFrameQueue::kMiB)
            << c.width << "x" << c.height;
}

TEST(VideoFrameQueue, PacksPlanesWithRoundedUpChromaForOddSizes)
{
    // Even, odd and larger odd sizes: 5x3 needs chroma planes of 3x2, where halving with
    // truncation would give 2x1 and lose the last column and row.
    for (const auto& [w, h] : {std::pair{4, 4}, std::pair{5, 3}, std::pair{321, 241}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        VideoFrameQueue queue;
        ASSERT_TRUE(queue.createPool(VideoFrameQueue::kMiB));
        PlanarPicture picture(w, h);
        ASSERT_TRUE(queue.push(picture.frame(40), FrameColour{true, 1}));
        QueuedFrame out;
        ASSERT_TRUE(queue.pop(out, 0));
        const I420Layout layout = i420Layout(w, h);
        // A popped YUV frame is one packed block: the first line size holds its total bytes, not a
        // stride, and the other plane pointers are not used. Readers find U and V through the
        // layout offsets.
        EXPECT_EQ(out.frame.lineSizes[0], layout.totalBytes);
        EXPECT_EQ(out.frame.planes[1], nullptr);
        EXPECT_EQ(out.frame.pts, 40);
        EXPECT_TRUE(out.colour.fullRange);
        EXPECT_EQ(out.colour.matrix, 1);
        const uint8_t* block = out.frame.planes[0];
        // The last pixel of a plane is the one that a wrong stride or offset shifts first. For
        // 321x241 it is 320 + 240 = 560, which wraps to 48.
        EXPECT_EQ(block[(h - 1) * w + (w - 1)], static_cast<uint8_t>(w - 1 + h - 1));
        const int32_t cw = layout.chromaWidth, ch = layout.chromaHeight;
        EXPECT_EQ(block[layout.uOffset + (ch - 1) * cw + (cw - 1)], static_cast<uint8_t>(100 + cw - 1 + ch - 1));
        EXPECT_EQ(block[layout.vOffset + (ch - 1) * cw + (cw - 1)], static_cast<uint8_t>(200 + cw - 1 + ch - 1));
        queue.release(out);
    }
}

TEST(VideoFrameQueue, FullPoolRefusesUntilABlockReturns)
{
    VideoFrameQueue queue;
    ASSERT_TRUE(queue.createPool(VideoFrameQueue::kMiB));
    PlanarPicture picture(320, 240);  // 115,200 bytes a frame
    int pushed = 0;
    while (queue.push(picture.frame(pushed), {}))
        ++pushed;
    // 1,048,576 / 115,200 is 9.1, so nine frames fit and the tenth is refused.
    EXPECT_EQ(pushed, 9);
    QueuedFrame out;
    ASSERT_TRUE(queue.pop(out, 0));
    // Frames leave in the order they were pushed.
    EXPECT_EQ(out.frame.pts, 0);
    queue.release(out);
    EXPECT_TRUE(queue.push(picture.frame(99), {}));

    VelVideoFrame unknownKind = picture.frame();
    unknownKind.kind = 7;
    // Empties the queue first, so that the refusal below can come just from the kind and not from
    // a full pool.
    queue.clear();
    EXPECT_FALSE(queue.push(unknownKind, {}));
    EXPECT_EQ(queue.size(), 0u);
}

TEST(VideoFrameQueue, BlocksOfARebuiltPoolAreNotFreedIntoTheNewOne)
{
    VideoFrameQueue queue;
    ASSERT_TRUE(queue.createPool(VideoFrameQueue::kMiB));
    PlanarPicture picture(320, 240);
    ASSERT_TRUE(queue.push(picture.frame(1), {}));
    QueuedFrame held;
    ASSERT_TRUE(queue.pop(held, 0));
    // The rebuild must succeed while a frame of the old pool is still held by its consumer.
    ASSERT_TRUE(queue.rebuildPool(VideoFrameQueue::kMiB));
    int pushed = 0;
    while (queue.push(picture.frame(pushed), {}))
        ++pushed;
    // The new pool is full at this point, so if the old block were counted as free space in it,
    // the next push would find room.
    queue.release(held);
    EXPECT_FALSE(queue.push(picture.frame(100), {})) << "a stale block was handed back to the new pool";
}

TEST(VideoFrameQueue, ARebuildWaitsForTheCopiesIntoTheOldPool)
{
    // The decode side pushes (copying outside the locks) while the display side
    // rebuilds the pool: every frame taken holds the pixels it was pushed with.
    VideoFrameQueue queue;
    ASSERT_TRUE(queue.createPool(VideoFrameQueue::kMiB));
    constexpr int32_t kWidth = 320;
    constexpr int32_t kHeight = 240;
    // Neighbouring frames get different values, so pixels from another frame or from a block that
    // was reused too early do not match the frame's pts.
    const auto valueOf = [](int64_t pts) { return static_cast<uint8_t>(pts % 251); };
    std::atomic<bool> done{false};
    std::thread producer([&] {
        std::vector<uint8_t> luma(static_cast<size_t>(kWidth) * kHeight);
        std::vector<uint8_t> chroma(static_cast<size_t>(kWidth / 2) * (kHeight / 2));
        for (int64_t pts = 0; !done;) {
            std::fill(luma.begin(), luma.end(), valueOf(pts));
            std::fill(chroma.begin(), chroma.end(), valueOf(pts));
            VelVideoFrame frame{};
            frame.planes[0] = luma.data();
            frame.planes[1] = frame.planes[2] = chroma.data();
            frame.lineSizes[0] = kWidth;
            frame.lineSizes[1] = frame.lineSizes[2] = kWidth / 2;
            frame.width = kWidth;
            frame.height = kHeight;
            frame.kind = VEL_FRAME_YUV420;
            frame.pts = pts;
            // The number advances just after a successful push; a refused frame is offered again
            // with the same pts and pixels once the other side has made room.
            if (queue.push(frame, {}))
                ++pts;
            else
                std::this_thread::yield();
        }
    });
    int taken = 0;
    for (int round = 0; round < 3000; ++round) {
        QueuedFrame out;
        if (queue.pop(out, 5)) {
            const uint8_t* luma = out.frame.planes[0];
            const auto wrong = std::count_if(luma, luma + kWidth * kHeight,
                                             [&](uint8_t v) { return v != valueOf(out.frame.pts); });
            EXPECT_EQ(wrong, 0) << "frame " << out.frame.pts;
            // Released after the pixels are checked, since from then on the block may be filled
            // again.
            queue.release(out);
            ++taken;
        }
        // Often enough to meet pushes in the middle of a copy, with seven rounds in between for
        // frames to get through.
        if (round % 8 == 0) {
            ASSERT_TRUE(queue.rebuildPool(VideoFrameQueue::kMiB));
        }
    }
    done = true;
    producer.join();
    // Without this, a run in which no frame ever arrived would pass with nothing checked.
    EXPECT_GT(taken, 0);
}

TEST(VideoFrameQueue, WakeEndsAWaitingConsumer)
{
    VideoFrameQueue queue;
    ASSERT_TRUE(queue.createPool(VideoFrameQueue::kMiB));
    std::atomic<bool> returned{false};
    std::thread consumer([&] {
        QueuedFrame out;
        // Nothing is pushed, so false is the right answer whether the wake comes before or during
        // the wait.
        EXPECT_FALSE(queue.pop(out, 60000));
        returned = true;
    });
    queue.wake();
    consumer.join();
    EXPECT_TRUE(returned);
}

TEST(VideoFrameQueue, ProducersAndConsumersShareQueueAndPool)
{
    VideoFrameQueue queue;
    ASSERT_TRUE(queue.createPool(VideoFrameQueue::kMiB));
    constexpr int kPerProducer = 300;
    std::atomic<int> consumed{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int p = 0; p < 2; ++p) {
        threads.emplace_back([&, p] {
            PlanarPicture picture(161, 121);
            for (int i = 0; i < kPerProducer; ++i) {
                // The pool holds at most 35 frames of this size (29,363 bytes each), so producers
                // regularly find it full and retry until a consumer releases one.
                while (!queue.push(picture.frame(p * kPerProducer + i), {}))
                    std::this_thread::yield();
            }
        });
    }
    for (int c = 0; c < 2; ++c) {
        threads.emplace_back([&] {
            QueuedFrame out;
            while (!done) {
                if (!queue.pop(out, 5))
                    continue;
                // Alternate the display side's two ways of handing frames back.
                if (out.frame.pts % 7 == 0) {
                    // The other consumer may take the frame between these two calls. The pop then
                    // gives a different frame or none; with none there is nothing to release or
                    // count, because whoever took the frame does both.
                    queue.pushFront(out);
                    if (queue.pop(out, 0))
                        queue.release(out);
                    else
                        continue;
                } else {
                    queue.release(out);
                }
                ++consumed;
            }
        });
    }
    // Stops 20 short of the 600 frames. Those left need at most 587,260 bytes, which is less than
    // the pool holds, so the producers can finish after the consumers have gone.
    while (consumed < 2 * kPerProducer - 20)
        std::this_thread::yield();
    queue.clear();
    // Has to come before the joins: the consumers loop until they see it, and the short pop
    // timeout lets an idle one look again.
    done = true;
    for (auto& t : threads)
        t.join();
    // Removes what producers pushed after the first clear, now that no other thread uses the
    // queue.
    queue.clear();
    EXPECT_EQ(queue.size(), 0u);
    // Every block came back: the whole pool is one free block again.
    VelVideoFrame big{};
    // 1,000,000 of the pool's 1,048,576 bytes in one piece, so the small blocks must have been
    // merged again and not just marked free.
    std::vector<uint8_t> rgba(static_cast<size_t>(500) * 500 * 4);
    big.planes[0] = rgba.data();
    big.lineSizes[0] = 500 * 4;
    big.width = 500;
    big.height = 500;
    big.kind = VEL_FRAME_RGBA;
    EXPECT_TRUE(queue.push(big, {}));
}

}  // namespace
}  // namespace vel
