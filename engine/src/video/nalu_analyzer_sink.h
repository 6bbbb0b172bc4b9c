// Receiver of NAL units found by a stream analyser.
#pragma once

#include <cstdint>

namespace vel {

struct NaluUnit {
    const uint8_t* data = nullptr;  // from the start code on
    int32_t length = 0;
    int32_t type = 0;
    int32_t startCodeLength = 0;
};

class NaluAnalyzerSink {
public:
    virtual ~NaluAnalyzerSink() = default;
    virtual void onNalu(const NaluUnit& unit) = 0;
};

}  // namespace vel
