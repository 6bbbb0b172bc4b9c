// Tempo change of 16-bit PCM with SoundTouch (built for float samples here).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

namespace vel {

class TimeStretcher {
public:
    TimeStretcher();
    ~TimeStretcher();
    TimeStretcher(const TimeStretcher&) = delete;
    TimeStretcher& operator=(const TimeStretcher&) = delete;

    // Clears the instance and sets it up for a stream: the tempo changes by
    // (rate - 1) x 100 percent and the pitch stays.
    void configure(int32_t sampleRate, int32_t channels, float rate);
    // Feeds `frames` interleaved frames and receives at most `maxFrames` back;
    // returns the frames received (0 while the stretcher is still collecting).
    size_t process(const int16_t* in, size_t frames, int16_t* out, size_t maxFrames);
    // Input frames fed but not yet turned into output.
    size_t pendingFrames() const;

private:
    std::unique_ptr<soundtouch::SoundTouch> soundTouch_;
    int32_t channels_ = 1;
    std::vector<float> floats_;
};

}  // namespace vel
