// Test helper: RGBA frames taken from the frame callback, and how far two frames differ.
#pragma once

#include "velplayer_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace vel::test {

struct RgbaFrame {
    int32_t width;
    int32_t height;
    std::string pixels;
};

// Collects what the frame callback hands over; the record is only valid during the call.
struct FrameCollector {
    static void callback(const VelVideoFrame* frame, int64_t user)
    {
        auto* self = reinterpret_cast<FrameCollector*>(user);
        std::lock_guard lock(self->mutex);
        EXPECT_EQ(frame->kind, VEL_FRAME_RGBA);
        EXPECT_EQ(frame->lineSizes[0], frame->width * 4);
        EXPECT_EQ(frame->planes[1], nullptr);
        EXPECT_EQ(frame->pts, 0);
        self->frames.push_back({frame->width, frame->height,
                                std::string(reinterpret_cast<const char*>(frame->planes[0]),
                                            static_cast<size_t>(frame->width) * frame->height * 4)});
        self->arrived.notify_all();
    }
    size_t count()
    {
        std::lock_guard lock(mutex);
        return frames.size();
    }
    // Bounded, so a broken path fails the test instead of hanging it.
    bool waitFor(size_t n)
    {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(30), [&] { return frames.size() >= n; });
    }
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<RgbaFrame> frames;
};

struct Difference {
    double mean = 0;
    int maximum = 0;
    double shareAbove4 = 0;
};

inline Difference compare(const std::string& a, const std::string& b)
{
    Difference d;
    size_t above = 0;
    int64_t sum = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int diff = std::abs(static_cast<int>(static_cast<uint8_t>(a[i])) - static_cast<uint8_t>(b[i]));
        sum += diff;
        d.maximum = std::max(d.maximum, diff);
        above += diff > 4 ? 1 : 0;
    }
    d.mean = static_cast<double>(sum) / static_cast<double>(a.size());
    d.shareAbove4 = static_cast<double>(above) / static_cast<double>(a.size());
    return d;
}

}  // namespace vel::test
