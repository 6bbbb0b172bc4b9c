// SEI store.
#include "video/sei_store.h"

#include "foundation/engine_log.h"

#include <cstdlib>

namespace vel {
namespace {

// Keeps parsed SEI records from the packet they came in until a frame with a matching time asks
// for them. parse adds records, while take removes the match and also drops those that have become
// too old; both lock mutex_, so they can run on different threads. setHevc has to come before
// parse, which picks the SEI unit type from that flag.
constexpr const char* kTag = "seimeta:";

}  // namespace

void SeiStore::parse(const uint8_t* data, size_t length, int64_t pts, NalFraming framing)
{
    {
        std::lock_guard lock(mutex_);
        // A store nobody drains (SEI on, frames never shown) must not grow without end.
        if (records_.size() >= kMaxRecords)
            records_.clear();
    }
    // Parsing touches only the packet and local data, so it runs unlocked and take does not have
    // to wait for it.
    auto record = parseSei(data, length, pts, hevc_.load(std::memory_order_relaxed), framing);
    std::lock_guard lock(mutex_);
    engineLog(0, "%s decode sei ts %lld \n", kTag, static_cast<long long>(pts));
    if (!record)
        return;
    engineLog(0, "%s save sei ts %lld count = %d\n", kTag, static_cast<long long>(pts),
              static_cast<int>(record->entries.size()));
    records_.push_back(std::move(*record));
}

SeiRecord SeiStore::take(int64_t pts)
{
    std::lock_guard lock(mutex_);
    engineLog(0, "%s find sei ts %lld \n", kTag, static_cast<long long>(pts));
    for (auto it = records_.begin(); it != records_.end();) {
        // For a frame at 1000, records before 990 are erased and one at 990 stays.
        if (it->pts + kMatchWindowMs < pts) {
            engineLog(0, "%s freesei count = %d,ts = %lld \n", kTag, static_cast<int>(it->entries.size()),
                      static_cast<long long>(it->pts));
            it = records_.erase(it);
        } else {
            ++it;
        }
    }
    // Exact times are tried first, so a record at 995 cannot be handed out for 1000 while one at
    // 1000 exists.
    for (auto it = records_.begin(); it != records_.end(); ++it) {
        if (it->pts == pts) {
            engineLog(0, "%s find exactly sei ts = %lld ,count = %d", kTag, static_cast<long long>(pts),
                      static_cast<int>(it->entries.size()));
            // Moved out before the erase destroys the element; the entries' data pointers stay
            // valid through the move.
            SeiRecord found = std::move(*it);
            records_.erase(it);
            return found;
        }
    }
    // Takes the first stored record within the window, not the nearest: with 992 stored before
    // 999, a frame at 1000 gets 992.
    for (auto it = records_.begin(); it != records_.end(); ++it) {
        if (std::llabs(it->pts - pts) <= kMatchWindowMs) {
            engineLog(0, "%s find not exactly sei ts = %lld ,count = %d", kTag, static_cast<long long>(it->pts),
                      static_cast<int>(it->entries.size()));
            SeiRecord found = std::move(*it);
            records_.erase(it);
            return found;
        }
    }
    return {};
}

void SeiStore::clear()
{
    std::lock_guard lock(mutex_);
    records_.clear();
}

size_t SeiStore::size()
{
    std::lock_guard lock(mutex_);
    return records_.size();
}

}  // namespace vel
