// Parsed SEI records kept until the frame they belong to is shown or dropped.
#pragma once

#include "video/sei_parser.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace vel {

class SeiStore {
public:
    static constexpr size_t kMaxRecords = 50;
    // How far a record's time may be from its frame's and still match.
    static constexpr int64_t kMatchWindowMs = 10;

    // Parses the packet's SEI and keeps its record, if it has one.
    void parse(const uint8_t* data, size_t length, int64_t pts, NalFraming framing);
    // Removes and returns the record for `pts`; an empty record when none matches.
    SeiRecord take(int64_t pts);
    void clear();
    size_t size();

    void setHevc(bool hevc) { hevc_.store(hevc, std::memory_order_relaxed); }

private:
    std::mutex mutex_;
    std::deque<SeiRecord> records_;
    std::atomic<bool> hevc_{false};
};

}  // namespace vel
