// Recent PCM levels for the host's volume indicator.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>

namespace vel {

class LevelMeter {
public:
    // Takes the mean absolute value of the first channel of one block, once armed.
    void add(const uint8_t* pcm, int32_t length, int32_t channels);
    // The first read arms the meter and answers 0; later reads give 0-255.
    int32_t read(float volume);

private:
    std::mutex mutex_;
    bool armed_ = false;
    std::deque<int64_t> levels_;
};

}  // namespace vel
