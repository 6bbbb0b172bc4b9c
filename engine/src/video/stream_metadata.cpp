// In-band metadata: the packet check and the SEI dispatch.
#include "video/stream_metadata.h"

#include "foundation/engine_log.h"
#include "video/nal_units.h"
#include "video/private_units.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace vel {
namespace {

// Extracts in-band data from live packets and ties it to the frames decoded from them. checkPacket
// stores the packet's SEI, stops at stream markers, reports private units and keeps their times
// pending until takePendingTimes puts them on a frame. SEI waits in the store under its packet's
// time until holdSei moves it to a hand-off queue and sendHeldSei notifies the host. That split
// lets the lookup run under the display locks and the messages without them.
constexpr const char* kTag = "[VideoManager]";

bool carriesMetadata(int32_t codecId)
{
    return codecId == kCodecH264 || codecId == kCodecHevc;
}

}  // namespace

int StreamMetadata::checkPacket(const MediaPacket& packet, int32_t codecId, NalFraming framing)
{
    // Cleared before the early returns, so times from the previous packet cannot reach a later
    // frame.
    pendingStreamTime_ = 0;
    pendingSecondTime_ = 0;
    connectInBackground_.store(false, std::memory_order_relaxed);
    if (!packet.payload || packet.size <= 0)
        return 0;
    const auto length = static_cast<size_t>(packet.size);
    // Comes before the marker test, so SEI in a marker packet is stored even though that packet is
    // not decoded.
    parseSei(packet, codecId, framing);
    switch (packetMarker(packet.payload, length, codecId, framing)) {
    case PacketMarker::kEndOfStream:
        engineLog(2, "%s connect complete \n", kTag);
        player_.notify(VEL_MSG_END_OF_STREAM, 0, 0);
        return -1;
    case PacketMarker::kSenderInBackground:
        engineLog(2, "%s connect in background \n", kTag);
        connectInBackground_.store(true, std::memory_order_relaxed);
        return -1;
    case PacketMarker::kNone:
        break;
    }
    const PrivateUnitResult times =
        scanPrivateUnits(packet.payload, length, codecId, framing, unescapeBuffer_, [this](const uint8_t* data, size_t size) {
            player_.notify(VEL_MSG_PRIVATE_UNIT, reinterpret_cast<int64_t>(data), static_cast<int64_t>(size));
        });
    pendingStreamTime_ = times.streamTime;
    pendingSecondTime_ = times.secondTime;
    return 0;
}

void StreamMetadata::parseSei(const MediaPacket& packet, int32_t codecId, NalFraming framing)
{
    if (!packet.payload || packet.size <= 0 || !carriesMetadata(codecId) || !player_.analyzeSei())
        return;
    sei_.setHevc(codecId == kCodecHevc);
    sei_.parse(packet.payload, static_cast<size_t>(packet.size), packet.pts, framing);
}

void StreamMetadata::takePendingTimes(VelVideoFrame& frame)
{
    frame.privateTime[0] = pendingStreamTime_;
    frame.privateTime[1] = pendingSecondTime_;
    // A second frame from the same packet then gets zeros instead of the same times again.
    pendingStreamTime_ = 0;
    pendingSecondTime_ = 0;
}

void StreamMetadata::holdSei(const VelVideoFrame& frame, bool shown, int32_t codecId)
{
    if (!carriesMetadata(codecId) || !player_.analyzeSei())
        return;
    // Records are stored under the packet's time, so that is the better key; the frame's own time
    // serves when no packet time is known.
    const int64_t key = frame.packetPts == AV_NOPTS_VALUE ? frame.pts : frame.packetPts;
    // Taken before the shown test, so a dropped frame's record leaves the store even when it is
    // not sent.
    SeiRecord record = sei_.take(key);
    if (record.entries.empty())
        return;
    if (!shown && player_.seiDisplayedOnly())
        return;
    heldSei_.push(std::move(record));
}

void StreamMetadata::sendHeldSei()
{
    // A host that pulls a frame from inside a message lands here again.
    heldSei_.drain([this](SeiRecord& record) {
        engineLog(0, "%s get sei ts %lld count= %d \n", "seimeta:", static_cast<long long>(record.pts),
                  static_cast<int>(record.entries.size()));
        for (SeiEntry& entry : record.entries) {
            // An unknown payload is sent as length and raw bytes, a known one as its tag and a
            // pointer to the entry. Both pointers lead into record and are good only while it
            // lives.
            if (entry.type == -1)
                player_.notify(VEL_MSG_SEI_UNKNOWN, entry.length, reinterpret_cast<int64_t>(entry.data));
            else
                player_.notify(VEL_MSG_SEI_ENTRY, entry.type, reinterpret_cast<int64_t>(&entry));
        }
    });
}

}  // namespace vel
