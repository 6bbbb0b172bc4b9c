// Sync groups: players that keep their audio together share one entry by group id.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace vel {

class GroupTable {
public:
    struct Entry {
        int64_t maxTimestamp = 0;
        int32_t members = 1;
    };

    // Adds a member, creating the entry (one member) when the id is new.
    void join(int32_t groupId);
    void leave(int32_t groupId);
    std::optional<Entry> entry(int32_t groupId) const;
    // Raises the group's highest audio clock; false when the group is missing.
    bool raiseTimestamp(int32_t groupId, int64_t timestamp);

private:
    mutable std::mutex mutex_;
    std::map<int32_t, Entry> groups_;
};

}  // namespace vel
