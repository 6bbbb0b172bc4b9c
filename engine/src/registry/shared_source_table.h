// Shared sources by uid: the first player attached to a uid makes the source
// and becomes its master; the source goes with the last player that leaves.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace vel {

class SharedSource;

class SharedSourceTable {
public:
    struct Attachment {
        SharedSource* source = nullptr;  // null when the name is refused
        bool created = false;            // this player made the source: it is the master
    };

    SharedSourceTable();
    ~SharedSourceTable();
    SharedSourceTable(const SharedSourceTable&) = delete;
    SharedSourceTable& operator=(const SharedSourceTable&) = delete;

    // Attaches `player` as the sink of stream id `streamId` of the source `uid`,
    // making the source for `url` when the uid has none. A refused stream id still
    // gets the source (the player then gets no packets) and holds it until removed.
    Attachment attach(int64_t uid, const char* url, const void* player, int32_t streamId);
    // After the player (and its engine) is gone: stops the source's reading, drops
    // the player's sink and, with the last player, closes the source.
    void remove(int64_t uid, const void* player);

    size_t size() const;

private:
    struct Entry;

    mutable std::mutex mutex_;
    std::map<int64_t, std::unique_ptr<Entry>> sources_;
};

}  // namespace vel
