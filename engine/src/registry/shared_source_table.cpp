// Shared-source table.
#include "registry/shared_source_table.h"

#include "foundation/engine_log.h"
#include "shared/shared_source.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace vel {
namespace {

constexpr const char* kTag = "SharedSource";
constexpr size_t kUrlField = 4096;

}  // namespace

struct SharedSourceTable::Entry {
    std::unique_ptr<SharedSource> source;
    // Every attached player, refused stream ids included: each still holds the
    // source's address, so the source lives until all of them are removed.
    std::vector<const void*> players;
};

SharedSourceTable::SharedSourceTable() = default;
SharedSourceTable::~SharedSourceTable() = default;

SharedSourceTable::Attachment SharedSourceTable::attach(int64_t uid, const char* url, const void* player,
                                                        int32_t streamId)
{
    std::lock_guard lock(mutex_);
    Attachment attachment;
    auto it = sources_.find(uid);
    if (it == sources_.end()) {
        if (!url || std::strlen(url) >= kUrlField) {
            engineLog(4, "%s refused a source without a usable address for uid %lld \n", kTag,
                      static_cast<long long>(uid));
            return attachment;
        }
        auto entry = std::make_unique<Entry>();
        entry->source = std::make_unique<SharedSource>(url);
        it = sources_.emplace(uid, std::move(entry)).first;
        attachment.created = true;
    }
    Entry& entry = *it->second;
    attachment.refused = entry.source->addSink(player, streamId) != 0;
    entry.players.push_back(player);
    attachment.source = entry.source.get();
    return attachment;
}

void SharedSourceTable::remove(int64_t uid, const void* player)
{
    std::lock_guard lock(mutex_);
    auto it = sources_.find(uid);
    if (it == sources_.end())
        return;
    Entry& entry = *it->second;
    // The remaining sinks get no further packets once one has left; a player
    // that was refused its stream took no part in the reading.
    if (entry.source->hasSink(player)) {
        entry.source->stop();
        entry.source->removeSink(player);
    }
    auto held = std::find(entry.players.begin(), entry.players.end(), player);
    if (held != entry.players.end())
        entry.players.erase(held);
    if (entry.players.empty())
        sources_.erase(it);
}

size_t SharedSourceTable::size() const
{
    std::lock_guard lock(mutex_);
    return sources_.size();
}

}  // namespace vel
