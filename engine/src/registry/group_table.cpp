// Sync-group table.
#include "registry/group_table.h"

#include "foundation/engine_log.h"

namespace vel {

void GroupTable::join(int32_t groupId)
{
    std::lock_guard lock(mutex_);
    auto it = groups_.find(groupId);
    if (it == groups_.end()) {
        engineLog(2, "add a new group %d \n", groupId);
        // Entry{} already counts one member, so this path returns without the increment below; two
        // joins of a new id give 2.
        groups_.emplace(groupId, Entry{});
        return;
    }
    ++it->second.members;
}

void GroupTable::leave(int32_t groupId)
{
    std::lock_guard lock(mutex_);
    // Entries stay in the table: a later join continues their count.
    auto it = groups_.find(groupId);
    if (it != groups_.end())
        --it->second.members;
}

std::optional<GroupTable::Entry> GroupTable::entry(int32_t groupId) const
{
    std::lock_guard lock(mutex_);
    auto it = groups_.find(groupId);
    if (it == groups_.end())
        return std::nullopt;
    // Copied out while the lock is held, so the caller gets a snapshot that later joins or raises
    // do not change.
    return it->second;
}

bool GroupTable::raiseTimestamp(int32_t groupId, int64_t timestamp)
{
    std::lock_guard lock(mutex_);
    auto it = groups_.find(groupId);
    if (it == groups_.end())
        return false;
    // The maximum never moves back: with 500 stored, a late 400 leaves 500.
    if (timestamp > it->second.maxTimestamp)
        it->second.maxTimestamp = timestamp;
    // True means the group exists, even when the maximum stayed as it was.
    return true;
}

}  // namespace vel
