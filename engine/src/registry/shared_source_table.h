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
        bool refused = false;            // the stream id was not given: the player reads nothing
    };
    // The stream id a refused player reads through the source: none.
    static constexpr int32_t kNoStream = -1;

    SharedSourceTable();
    ~SharedSourceTable();
    SharedSourceTable(const SharedSourceTable&) = delete;
    SharedSourceTable& operator=(const SharedSourceTable&) = delete;

    // Attaches `player` as the sink of stream id `streamId` of the source `uid`,
    // making the source for `url` when the uid has none. A refused stream id (out
    // of range, or one another player reads) still gets the source, holds it until
    // removed and reads nothing of it.
    Attachment attach(int64_t uid, const char* url, const void* player, int32_t streamId);
    // After the player (and its engine) is gone: when it was a sink, stops the
    // source's reading and drops its sink; with the last player, closes the source.
    void remove(int64_t uid, const void* player);

    size_t size() const;

private:
    struct Entry;

    mutable std::mutex mutex_;
    std::map<int64_t, std::unique_ptr<Entry>> sources_;
};

}  // namespace vel
