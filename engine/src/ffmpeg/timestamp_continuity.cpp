// Timestamp continuity across discontinuities.
#include "ffmpeg/timestamp_continuity.h"

#include "foundation/engine_log.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <optional>

namespace vel::ffx {
namespace {

// A stream's own clock never steps back this far or leaps this far ahead in
// continuous media; B-frame reordering only moves pts, and dts is what we look at.
// AV_TIME_BASE_Q is a C compound literal.
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};
constexpr int64_t kBackwardUs = 500'000;
constexpr int64_t kForwardUs = 10'000'000;

}  // namespace

void TimestampContinuity::apply(AVPacket* packet, AVRational timeBase)
{
    const int64_t raw = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (raw == AV_NOPTS_VALUE || timeBase.den == 0)
        return;
    int64_t us = av_rescale_q(raw, timeBase, kMicroseconds) + offsetUs_;
    const auto last = lastUs_.find(packet->stream_index);
    // Where the packet would be had its clock not jumped: the place sought, or near its stream's last packet.
    std::optional<int64_t> near;
    if (landing_)
        near = endUs_;
    else if (started_ && last != lastUs_.end())
        near = last->second;
    if (near && (us < *near - kBackwardUs || us > *near + kForwardUs)) {
        const int64_t shift = endUs_ - us;
        offsetUs_ += shift;
        us += shift;
        engineLog(2, "%s timestamps jumped on stream %d, continuing at %lld ms\n", "[FfmpegWrap]",
                  packet->stream_index, static_cast<long long>(us / 1000));
    }
    if (landing_) {
        // The first packet after the seek starts the clock, as after reset().
        landing_ = false;
        started_ = false;
    }
    if (offsetUs_ != 0) {
        const int64_t shift = av_rescale_q(offsetUs_, kMicroseconds, timeBase);
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts += shift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts += shift;
    }
    const int64_t durationUs = packet->duration > 0 ? av_rescale_q(packet->duration, timeBase, kMicroseconds) : 1;
    lastUs_[packet->stream_index] = us;
    endUs_ = started_ ? std::max(endUs_, us + durationUs) : us + durationUs;
    started_ = true;
}

void TimestampContinuity::reset()
{
    offsetUs_ = 0;
    endUs_ = 0;
    started_ = false;
    landing_ = false;
    lastUs_.clear();
}

void TimestampContinuity::resetAt(int64_t expectedUs)
{
    reset();
    endUs_ = expectedUs;
    landing_ = true;
}

}  // namespace vel::ffx
