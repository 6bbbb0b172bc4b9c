// The packet hook: how demuxed packets are described to the host, and what
// happens to a packet when the host hands back other data.
#include "recorded_player/vel_packet_hook.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* kHls = "hls,applehttp";
constexpr const char* kMp4 = "mov,mp4,m4a,3gp,3g2,mj2";

// The kind is what the host sees in place of FFmpeg's codec id. MP3 stands for a codec with no
// kind of its own: it is reported as OTHER, not as an error.
TEST(VelPacketHook, CodecKindsFollowTheCodecId)
{
    EXPECT_EQ(vel::velPacketCodecKind(AV_CODEC_ID_H264), VEL_PACKET_CODEC_H264);
    EXPECT_EQ(vel::velPacketCodecKind(AV_CODEC_ID_HEVC), VEL_PACKET_CODEC_HEVC);
    EXPECT_EQ(vel::velPacketCodecKind(AV_CODEC_ID_AAC), VEL_PACKET_CODEC_AAC);
    EXPECT_EQ(vel::velPacketCodecKind(AV_CODEC_ID_OPUS), VEL_PACKET_CODEC_OPUS);
    EXPECT_EQ(vel::velPacketCodecKind(AV_CODEC_ID_MP3), VEL_PACKET_CODEC_OTHER);
}

// nalFormat 0 means start codes and 1 means a 4-byte big-endian length before the unit. Named
// inputs settle the answer: mpegts and playlists give 0, mp4 and flv give 1, even where the flv
// length of 256 exceeds the single byte left. Other inputs are judged by their bytes.
TEST(VelPacketHook, NalFormatComesFromTheInputAndTheData)
{
    // `after` is the packet content expected once the call returns, since the function may rewrite
    // its input. A repair puts 0, 0, 1 over the first three bytes and leaves the fourth, so the
    // size is unchanged: {0, 0, 0, 2, ...} becomes {0, 0, 1, 2, ...}. For an unknown input the
    // length decides: 2 fits the two bytes that follow and stays a prefix, while {0, 1, 0, 2}
    // reads as 65538, cannot fit, and is repaired as a start code.
    const struct {
        const char* name;
        const char* format;
        Bytes data;
        int32_t nalFormat;
        Bytes after;
    } cases[] = {
        {"transport stream, 4-byte start code", "mpegts", {0, 0, 0, 1, 0x65, 1}, 0, {0, 0, 0, 1, 0x65, 1}},
        {"playlist, 3-byte start code kept as one", kHls, {0, 0, 1, 0x65, 1}, 0, {0, 0, 1, 0x65, 1}},
        {"playlist, length prefix repaired", kHls, {0, 0, 0, 2, 0x65, 1}, 0, {0, 0, 1, 2, 0x65, 1}},
        {"playlist, two bytes left alone", kHls, {9, 9}, 0, {9, 9}},
        {"mp4, length prefix", kMp4, {0, 0, 0, 2, 0x65, 1}, 1, {0, 0, 0, 2, 0x65, 1}},
        {"flv, length beyond the data", "flv", {0, 0, 1, 0, 0x65}, 1, {0, 0, 1, 0, 0x65}},
        {"unknown input, length prefix", "matroska,webm", {0, 0, 0, 2, 0x65, 1}, 1, {0, 0, 0, 2, 0x65, 1}},
        {"unknown input, a length beyond the data", "matroska,webm", {0, 1, 0, 2, 0x65, 1}, 0, {0, 0, 1, 2, 0x65, 1}},
        {"unknown input, start code", nullptr, {0, 0, 0, 1, 0x65, 1}, 0, {0, 0, 0, 1, 0x65, 1}},
        {"unknown input, length too large", nullptr, {0x7f, 0, 0, 2, 0x65}, 0, {0, 0, 1, 2, 0x65}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The repair happens in place, so each case works on a copy of its const table row.
        Bytes data = c.data;
        EXPECT_EQ(vel::velPacketNalFormat(c.format, data.data(), static_cast<int32_t>(data.size())), c.nalFormat);
        EXPECT_EQ(data, c.after);
    }
}

TEST(VelPacketHook, AdtsFlagComesFromTheInputAndTheSyncBits)
{
    // An ADTS header opens with twelve set bits: 0xFF 0xF1 has them, 0x21 0x10 does not.
    const Bytes adts = {0xFF, 0xF1, 0x50, 0x80, 0x02};
    const Bytes raw = {0x21, 0x10, 0x05, 0x00, 0x01};
    // The format outranks the bytes here too: a playlist gives 1 without sync bits and flv gives 0
    // with them. Only inputs that are not recognised fall back to looking at the data.
    const struct {
        const char* name;
        const char* format;
        const Bytes& data;
        int32_t adts;
    } cases[] = {
        {"playlist", kHls, raw, 1},
        {"transport stream", "mpegts", adts, 1},
        {"mp4", kMp4, raw, 0},
        {"flv with sync bits", "flv", adts, 0},
        {"unknown input with sync bits", nullptr, adts, 1},
        {"unknown input without", "matroska,webm", raw, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vel::velPacketAdts(c.format, c.data.data(), static_cast<int32_t>(c.data.size())), c.adts);
    }
}

// A demuxed packet over its own reference-counted buffer.
AVPacket* packetOf(const Bytes& data)
{
    AVPacket* packet = av_packet_alloc();
    EXPECT_EQ(av_new_packet(packet, static_cast<int>(data.size())), 0);
    std::memcpy(packet->data, data.data(), data.size());
    // An arbitrary non-zero time, checked later to show that replacing the data leaves the timing
    // alone.
    packet->pts = 40;
    return packet;
}

Bytes bytesOf(const AVPacket* packet)
{
    return Bytes(packet->data, packet->data + packet->size);
}

// Links a test to its hook: the test sets `answer` and `replacement`, and the hook records what it
// was shown. It travels as the int64_t user value, so it has to outlive the run.
struct HookCall {
    int calls = 0;
    VelPacket seen{};
    Bytes seenData;
    Bytes replacement;
    enum { kKeep, kOwnAlloc, kHostMemory, kSameRecordOtherData } answer = kKeep;
    // Plays the part of memory owned by the host. It sits here, not in the hook, so that it is
    // still valid when the hook has returned and the engine reads from it.
    Bytes hostMemory;
};

// Returning null keeps the packet; returning a record asks for its data to be used instead.
VelPacket* hook(VelPacketHelpers* helpers, VelPacket* packet, int64_t user)
{
    auto* call = reinterpret_cast<HookCall*>(user);
    ++call->calls;
    call->seen = *packet;
    // The bytes are copied now because `seen` holds only a pointer, and the packet's data may be
    // replaced once the hook returns.
    call->seenData.assign(packet->data, packet->data + packet->size);
    switch (call->answer) {
    case HookCall::kKeep:
        return nullptr;
    case HookCall::kOwnAlloc: {
        // With null data, alloc supplies a buffer of the given size for the hook to fill.
        VelPacket* made = helpers->alloc(nullptr, static_cast<int32_t>(call->replacement.size()), packet->codec);
        std::memcpy(made->data, call->replacement.data(), call->replacement.size());
        return made;
    }
    case HookCall::kHostMemory:
        call->hostMemory = call->replacement;
        // With data given, the record merely points at it, so the engine has to copy these bytes
        // rather than take them over.
        return helpers->alloc(call->hostMemory.data(), static_cast<int32_t>(call->hostMemory.size()), packet->codec);
    case HookCall::kSameRecordOtherData:
        call->hostMemory = call->replacement;
        // The record handed back is the one passed in, so comparing record pointers alone would
        // miss this change; the data pointer has to be looked at.
        packet->data = call->hostMemory.data();
        packet->size = static_cast<int32_t>(call->hostMemory.size());
        return packet;
    }
    return nullptr;
}

TEST(VelPacketHook, ARepairNeverReachesAnotherReferenceToThePacketData)
{
    AVPacket* demuxed = packetOf({0, 0, 0, 2, 0x65, 1});
    // A clone shares the same buffer by reference count, so a repair written straight into it
    // would show up here as well.
    AVPacket* otherReference = av_packet_clone(demuxed);
    HookCall call;
    ASSERT_TRUE(vel::runVelPacketHook(demuxed, AV_CODEC_ID_H264, kHls, &hook, reinterpret_cast<int64_t>(&call)));
    EXPECT_EQ(call.calls, 1);
    EXPECT_EQ(call.seen.codec, VEL_PACKET_CODEC_H264);
    EXPECT_EQ(call.seen.nalFormat, 0);
    EXPECT_EQ(call.seenData, (Bytes{0, 0, 1, 2, 0x65, 1}));
    // The hook answered null, yet the packet carries the repaired bytes: the repair stands on its
    // own and does not depend on a replacement.
    EXPECT_EQ(bytesOf(demuxed), (Bytes{0, 0, 1, 2, 0x65, 1}));
    EXPECT_EQ(bytesOf(otherReference), (Bytes{0, 0, 0, 2, 0x65, 1})) << "the shared buffer stays as demuxed";
    av_packet_free(&otherReference);
    av_packet_free(&demuxed);
}

TEST(VelPacketHook, ReturnedDataReplacesThePacketData)
{
    const Bytes original = {0xFF, 0xF1, 0x50, 0x80, 0x02, 0x1F};
    // Nine bytes against the original six, so the packet's size has to change along with its
    // content.
    const Bytes replacement = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const struct {
        const char* name;
        decltype(HookCall::answer) answer;
        Bytes expected;
    } cases[] = {
        {"no answer keeps the packet", HookCall::kKeep, original},
        {"data made by the helpers is taken over", HookCall::kOwnAlloc, replacement},
        {"the host's own memory is copied", HookCall::kHostMemory, replacement},
        {"our record pointed at the host's memory", HookCall::kSameRecordOtherData, replacement},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AVPacket* demuxed = packetOf(original);
        HookCall call;
        call.answer = c.answer;
        call.replacement = replacement;
        ASSERT_TRUE(vel::runVelPacketHook(demuxed, AV_CODEC_ID_AAC, "mpegts", &hook, reinterpret_cast<int64_t>(&call)));
        EXPECT_EQ(call.seen.adts, 1);
        // The host's memory is gone: the packet must not point into it.
        call.hostMemory.assign(call.hostMemory.size(), 0xEE);
        // Only the two cases that use hostMemory have anything to overwrite; a packet still
        // pointing there would now read as 0xEE bytes.
        EXPECT_EQ(bytesOf(demuxed), c.expected);
        EXPECT_EQ(demuxed->pts, 40);
        av_packet_free(&demuxed);
    }
}

TEST(VelPacketHook, HelpersMakeAndFreeRecordsButNotTheirData)
{
    const VelPacketHelpers* helpers = vel::velPacketHelpers();
    uint8_t data[4] = {1, 2, 3, 4};
    VelPacket* over = helpers->alloc(data, 4, VEL_PACKET_CODEC_AAC);
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->data, data);
    EXPECT_EQ(over->size, 4);
    // free takes the address of the pointer so that it can clear it. The data here is a stack
    // array, which must never be released with the record.
    helpers->free(&over);
    EXPECT_EQ(over, nullptr);
    EXPECT_EQ(data[3], 4);
    // A negative size yields null instead of a record.
    EXPECT_EQ(helpers->alloc(nullptr, -1, 0), nullptr);
}

}  // namespace
