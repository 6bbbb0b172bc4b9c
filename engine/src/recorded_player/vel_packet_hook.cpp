// The packet hook: description, the host's callback, and taking over returned data.
#include "recorded_player/vel_packet_hook.h"

#include "foundation/engine_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/packet.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace vel {
namespace {

// Shows the host a demuxed packet and puts what it returns back into that packet. runVelPacketHook
// makes the packet writable, wraps its data in a borrowed record, fills in the NAL or ADTS
// description, and calls the host with an alloc/free helper pair. The per-thread list tMade
// remembers which records came from the helper and whether it allocated their data, and takeOver
// uses that answer to move or copy the result. The list is emptied before and after each run, so
// records count only within one callback.
constexpr const char* kTag = "[MediaPlayer]";

// Records the helpers made on this thread during one callback: only their data
// came from our allocator, so only that data can become the packet's.
struct MadeRecord {
    VelPacket* record;
    // True when allocRecord allocated the data itself, false when the caller passed data in.
    bool ownsData;
};
// Per thread, so a record is found again only if the helper ran on the thread that runs the
// callback.
thread_local std::vector<MadeRecord> tMade;

// Compares whole names. FFmpeg's "mov,mp4,m4a,3gp,3g2,mj2" is one demuxer name, so "mp4" alone
// does not match it.
bool isFormat(const char* name, std::initializer_list<const char*> names)
{
    return name && std::any_of(names.begin(), names.end(), [name](const char* n) { return std::strcmp(name, n) == 0; });
}

bool startsWithStartCode4(const uint8_t* data, int32_t size)
{
    return size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1;
}

bool startsWithStartCode3(const uint8_t* data, int32_t size)
{
    return size >= 3 && data[0] == 0 && data[1] == 0 && data[2] == 1;
}

// Reads a four-byte NAL length: 00 00 01 F4 gives 500.
uint32_t bigEndianWord(const uint8_t* data)
{
    return (uint32_t{data[0]} << 24) | (uint32_t{data[1]} << 16) | (uint32_t{data[2]} << 8) | data[3];
}

// The ADTS sync word is twelve set bits; the mask leaves out the low four bits of the second byte,
// so FF F1 and FF F9 both pass.
bool hasAdtsSync(const uint8_t* data, int32_t size)
{
    return size >= 2 && data[0] == 0xFF && (data[1] & 0xF0) == 0xF0;
}

// Start-code data: a packet without a 4-byte start code gets a 3-byte one.
int32_t asStartCodes(uint8_t* data, int32_t size)
{
    // Bytes are overwritten in place, not inserted, so the size stays the same. Data that already
    // begins with 00 00 01 is logged too but comes out unchanged, and data under 3 bytes is left
    // alone.
    if (!startsWithStartCode4(data, size) && size >= 3) {
        data[0] = 0;
        data[1] = 0;
        data[2] = 1;
        engineLog(4, "!!! data not match result (annexb) (avcc) !!!\n");
    }
    return 0;
}

// With `data` the record only borrows it; with null it gets zeroed memory of its own, even for
// size 0, where just the padding is allocated. A negative size gives null.
VelPacket* allocRecord(void* data, int32_t size, int32_t codec)
{
    if (size < 0)
        return nullptr;
    auto* record = static_cast<VelPacket*>(av_mallocz(sizeof(VelPacket)));
    if (!record)
        return nullptr;
    record->codec = codec;
    record->size = size;
    bool owns = false;
    if (data) {
        record->data = static_cast<uint8_t*>(data);
    } else {
        // Padded as FFmpeg wants packet data, so a packet can take it over as it is.
        record->data = static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(size) + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!record->data) {
            av_free(record);
            return nullptr;
        }
        owns = true;
    }
    tMade.push_back({record, owns});
    return record;
}

// Frees the record, not the data it points to: that may be borrowed, or already belong to the
// packet. The entry leaves tMade too, so a later record at the same address is not mistaken for
// this one.
void freeRecord(VelPacket** record)
{
    if (!record || !*record)
        return;
    auto it = std::find_if(tMade.begin(), tMade.end(), [&](const MadeRecord& made) { return made.record == *record; });
    if (it != tMade.end())
        tMade.erase(it);
    (*record)->data = nullptr;
    (*record)->size = 0;
    av_free(*record);
    *record = nullptr;
}

const VelPacketHelpers kHelpers{&allocRecord, &freeRecord};

// Gives the packet the returned data: our own allocation is taken over, any
// other memory (the host's) is copied, since we cannot know how to free it.
bool takeOver(AVPacket* packet, const VelPacket& result, bool ownsData)
{
    // Empty data with a null pointer is accepted and gives the packet an empty, padded buffer.
    if (result.size < 0 || (!result.data && result.size > 0))
        return false;
    AVBufferRef* buffer = nullptr;
    if (ownsData) {
        // av_buffer_default_free ends in av_free, which matches the av_mallocz in allocRecord. If
        // this fails, the data still belongs to the caller.
        buffer = av_buffer_create(result.data, static_cast<size_t>(result.size) + AV_INPUT_BUFFER_PADDING_SIZE,
                                  av_buffer_default_free, nullptr, 0);
    } else {
        buffer = av_buffer_allocz(static_cast<size_t>(result.size) + AV_INPUT_BUFFER_PADDING_SIZE);
        if (buffer && result.size > 0)
            std::memcpy(buffer->data, result.data, static_cast<size_t>(result.size));
    }
    if (!buffer)
        return false;
    // The old buffer goes only once the new one is ready: a failure above leaves the packet as it
    // was, and host data lying inside the old buffer has been copied by now. Timestamps and flags
    // are not touched.
    av_buffer_unref(&packet->buf);
    packet->buf = buffer;
    packet->data = buffer->data;
    packet->size = result.size;
    return true;
}

}  // namespace

int32_t velPacketCodecKind(int32_t codecId)
{
    switch (codecId) {
    case AV_CODEC_ID_H264: return VEL_PACKET_CODEC_H264;
    case AV_CODEC_ID_HEVC: return VEL_PACKET_CODEC_HEVC;
    case AV_CODEC_ID_AAC: return VEL_PACKET_CODEC_AAC;
    case AV_CODEC_ID_OPUS: return VEL_PACKET_CODEC_OPUS;
    default: return VEL_PACKET_CODEC_OTHER;
    }
}

// The input's format name decides first; the bytes decide only for names not listed. Empty data
// counts as start codes.
int32_t velPacketNalFormat(const char* formatName, uint8_t* data, int32_t size)
{
    if (!data || size <= 0)
        return 0;
    if (isFormat(formatName, {"hls,applehttp", "mpegts"}))
        return asStartCodes(data, size);
    if (isFormat(formatName, {"live_flv", "flv", "mov,mp4,m4a,3gp,3g2,mj2"})) {
        // A first length larger than the whole packet is only logged; the container's layout still
        // wins.
        if (size >= 4 && bigEndianWord(data) > static_cast<uint32_t>(size))
            engineLog(4, "!!! data not match result (avcc) !!!\n");
        return 1;
    }
    engineLog(3, "!!! can not find format (avcc) !!! \n");
    // Start codes are ruled out first, because 00 00 00 01 would read as a length of 1. Then a
    // first word smaller than the packet is taken as a length: in 1000 bytes, 00 00 01 F4 (500)
    // gives 1, while 41 9A 00 00 is far too large and falls through to start codes.
    if (size > 4 && !startsWithStartCode4(data, size) && !startsWithStartCode3(data, size)) {
        if (bigEndianWord(data) < static_cast<uint32_t>(size))
            return 1;
        engineLog(4, "!!!!! analyze failed (avcc) !!!!! \n");
    }
    return asStartCodes(data, size);
}

// As with the NAL layout, a known container decides and a contradicting sync word is only logged.
// For other names the sync word itself is the answer.
int32_t velPacketAdts(const char* formatName, const uint8_t* data, int32_t size)
{
    if (isFormat(formatName, {"hls,applehttp", "mpegts"}))
        return 1;
    if (isFormat(formatName, {"live_flv", "flv", "mov,mp4,m4a,3gp,3g2,mj2"})) {
        if (data && hasAdtsSync(data, size))
            engineLog(4, "!!! data not match result (adts) !!!\n");
        return 0;
    }
    engineLog(3, "!!! can not find format (adts) !!! \n");
    return data && size > 4 && hasAdtsSync(data, size) ? 1 : 0;
}

const VelPacketHelpers* velPacketHelpers()
{
    return &kHelpers;
}

// Also false when there is no packet, no record could be allocated, or the returned data could not
// be taken over. Without a callback the description is still made, including its possible change
// to the start code.
bool runVelPacketHook(AVPacket* packet, int32_t codecId, const char* formatName, VelPacketCallback callback,
                      int64_t user)
{
    if (!packet)
        return false;
    // The demuxer may share the packet's data with other references (its own
    // buffers, a parser): the description below writes into it.
    if (av_packet_make_writable(packet) < 0) {
        engineLog(4, "%s packet hook: packet data not writable \n", kTag);
        return false;
    }
    const int32_t kind = velPacketCodecKind(codecId);
    tMade.clear();
    // Borrows the packet's own data, so a host that returns this record unchanged leaves the
    // packet as it is.
    VelPacket* made = allocRecord(packet->data, packet->size, kind);
    if (!made)
        return false;
    if (kind == VEL_PACKET_CODEC_H264 || kind == VEL_PACKET_CODEC_HEVC)
        made->nalFormat = velPacketNalFormat(formatName, packet->data, packet->size);
    else if (kind == VEL_PACKET_CODEC_AAC)
        made->adts = velPacketAdts(formatName, packet->data, packet->size);
    bool ok = true;
    if (callback) {
        // The host gets a copy, so writing to it cannot change the shared pair.
        VelPacketHelpers helpers = kHelpers;
        VelPacket* result = callback(&helpers, made, user);
        // A null result changes nothing, and neither does one that still points at the packet's
        // data.
        if (result && result != made && result->data != packet->data) {
            auto it = std::find_if(tMade.begin(), tMade.end(),
                                   [&](const MadeRecord& m) { return m.record == result; });
            const bool ours = it != tMade.end();
            // Read out now, because freeRecord erases the entry and the iterator with it. A record
            // the host built itself is not in the list: its data is copied and the record is left
            // to the host.
            const bool ownsData = ours && it->ownsData;
            ok = takeOver(packet, *result, ownsData);
            // The data did not reach the packet, and freeRecord does not free data, so it has to
            // be freed here.
            if (!ok && ownsData)
                av_free(result->data);
            if (ours)
                freeRecord(&result);
        } else if (result == made && made->data != packet->data) {
            // The host pointed our record at other data: that memory is the host's.
            ok = takeOver(packet, *made, false);
        }
    }
    // Only the description goes; the data it borrowed stays with its owner.
    freeRecord(&made);
    tMade.clear();
    return ok;
}

}  // namespace vel
