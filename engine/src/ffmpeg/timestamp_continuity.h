// Keeps an input's timestamps continuous across jumps (HLS discontinuities that
// restart or leap the clock), shared by the recorded-stream reader and the remux.
#pragma once

#include <cstdint>
#include <map>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/rational.h>
}

namespace vel::ffx {

class TimestampContinuity {
public:
    // Shifts the packet's pts and dts (in timeBase) by the input's running offset,
    // first moving the offset when this stream's clock jumped.
    void apply(AVPacket* packet, AVRational timeBase);
    // After a seek the container's own clock holds again.
    void reset();
    // After a seek to where the input's clock should read `expectedUs`: the
    // container's own clock holds again, unless the first packet jumped away
    // from there (as far as a jump between packets counts), which then
    // continues at `expectedUs`, as it would have after the media before it.
    void resetAt(int64_t expectedUs);

    int64_t offsetUs() const { return offsetUs_; }

private:
    int64_t offsetUs_ = 0;
    int64_t endUs_ = 0;  // largest packet end seen, across streams, after the shift
    bool started_ = false;
    bool landing_ = false;  // the next packet is the first after resetAt
    std::map<int, int64_t> lastUs_;  // per stream: last shifted timestamp
};

}  // namespace vel::ffx
