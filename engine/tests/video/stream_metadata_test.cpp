// In-band metadata: private units, SEI entries, the store's matching and the dispatch.
#include "video/private_units.h"
#include "video/sei_parser.h"
#include "video/sei_store.h"
#include "video/stream_metadata.h"

#include "fake_video_player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vel {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kStart4 = {0, 0, 0, 1};
const Bytes kStart3 = {0, 0, 1};
const Bytes kSliceH264 = {0x65, 0x88, 0x84, 0x21, 0xA0};
const Bytes kUuidA = {0x8F, 0x6A, 0x37, 0x7F, 0x3E, 0xE4, 0x43, 0xEC, 0x8C, 0x2E, 0xD6, 0xB3, 0x48, 0x3C, 0xF8, 0x52};
const Bytes kUuidC = {0xFA, 0x32, 0x54, 0x3B, 0x35, 0x66, 0x47, 0xB1, 0xB8, 0x02, 0x27, 0xD2, 0x8F, 0x5B, 0x8C, 0xA1};

// A time payload: the value's bytes with filler at positions 2, 5 and 8.
Bytes timePayload(uint64_t value)
{
    Bytes out;
    int next = 7;
    for (int position = 0; position < 11; ++position) {
        if (position == 2 || position == 5 || position == 8)
            out.push_back(0xFF);
        else
            out.push_back(static_cast<uint8_t>(value >> (8 * next--)));
    }
    return out;
}

struct ScanOutcome {
    PrivateUnitResult times;
    std::vector<Bytes> data;
};

ScanOutcome scan(const Bytes& packet, int32_t codecId = 27)
{
    ScanOutcome outcome;
    std::vector<uint8_t> buffer;
    outcome.times = scanPrivateUnits(packet.data(), packet.size(), codecId, buffer,
                                     [&](const uint8_t* data, size_t size) { outcome.data.emplace_back(data, data + size); });
    return outcome;
}

TEST(PrivateUnits, DataUnitsAreUnescapedOrRefused)
{
    struct Case {
        const char* name;
        Bytes packet;
        std::vector<Bytes> delivered;
    };
    const std::vector<Case> cases = {
        {"emulation prevention removed", kStart4 + Bytes{20, 0xAA, 0, 0, 3, 4, 0xBB} + kStart3 + kSliceH264,
         {{0xAA, 0, 0, 4, 0xBB}}},
        {"forbidden sequence refused", kStart4 + Bytes{20, 0xAA, 0, 0, 2, 0xBB} + kStart3 + kSliceH264, {}},
        {"type 22 as well", kStart4 + Bytes{22, 1, 2, 3}, {{1, 2, 3}}},
        {"units after the slice are not read", kStart4 + kSliceH264 + kStart4 + Bytes{20, 1, 2, 3}, {}},
        {"hevc data unit", kStart4 + Bytes{44 << 1, 1, 9, 8, 7}, {{9, 8, 7}}},
        {"a 4-byte unit after a 3-byte code ends the walk", kStart3 + Bytes{20, 1, 2, 3}, {{1, 2, 3}}},
        {"no start code", Bytes{20, 1, 2, 3, 4, 5, 6}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t codec = std::string(c.name).find("hevc") != std::string::npos ? 173 : 27;
        EXPECT_EQ(scan(c.packet, codec).data, c.delivered);
    }
}

TEST(PrivateUnits, TimeUnitsGiveStreamAndSecondTimes)
{
    const uint64_t streamTime = 1'700'000'123'456;
    const auto outcome = scan(kStart4 + Bytes{19} + timePayload(streamTime) + kStart4 + Bytes{18} +
                              timePayload(42) + kStart4 + kSliceH264);
    EXPECT_EQ(outcome.times.streamTime, static_cast<int64_t>(streamTime));
    EXPECT_EQ(outcome.times.secondTime, 42);

    Bytes shortPayload = timePayload(7);
    shortPayload.resize(10);
    EXPECT_EQ(scan(kStart4 + Bytes{19} + shortPayload + kStart4 + kSliceH264).times.streamTime, 0);

    const auto hevc = scan(kStart4 + Bytes{43 << 1, 1} + timePayload(99), 173);
    EXPECT_EQ(hevc.times.streamTime, 99);
}

TEST(PrivateUnits, FirstUnitMarksTheWholePacket)
{
    EXPECT_EQ(packetMarker((kStart4 + Bytes{11, 0}).data(), 6, 27), PacketMarker::kEndOfStream);
    EXPECT_EQ(packetMarker((kStart3 + Bytes{17, 0}).data(), 5, 27), PacketMarker::kSenderInBackground);
    EXPECT_EQ(packetMarker((kStart4 + Bytes{37 << 1, 1}).data(), 6, 173), PacketMarker::kEndOfStream);
    EXPECT_EQ(packetMarker((kStart4 + Bytes{41 << 1, 1}).data(), 6, 173), PacketMarker::kSenderInBackground);
    EXPECT_EQ(packetMarker((kStart4 + Bytes{11}).data(), 5, 27), PacketMarker::kEndOfStream);
    EXPECT_EQ(packetMarker((kStart4).data(), 4, 27), PacketMarker::kNone);
    EXPECT_EQ(packetMarker((kStart4 + kSliceH264).data(), 9, 27), PacketMarker::kNone);
}

// One user-data SEI message (payload type 5) in an H.264 SEI unit.
Bytes seiUnit(const Bytes& uuid, const Bytes& body, bool hevc = false)
{
    Bytes payload = uuid + body;
    Bytes message = {5};
    size_t size = payload.size();
    while (size >= 255) {
        message.push_back(255);
        size -= 255;
    }
    message.push_back(static_cast<uint8_t>(size));
    message = message + payload + Bytes{0x80};
    return (hevc ? Bytes{39 << 1, 1} : Bytes{6}) + message;
}

Bytes entry(uint8_t tag, const Bytes& bytes)
{
    return Bytes{tag, static_cast<uint8_t>(bytes.size())} + bytes;
}

TEST(SeiParser, EntriesOfKnownAndUnknownIdentifiers)
{
    const Bytes twoEntries = entry(1, {10, 11}) + entry(2, {20, 21, 22});
    struct Case {
        const char* name;
        Bytes packet;
        bool hevc;
        std::vector<std::pair<int32_t, Bytes>> entries;  // empty: no record
    };
    Bytes lengthPrefixed = seiUnit(kUuidA, entry(7, {1, 2, 3}));
    const auto unitLength = static_cast<uint8_t>(lengthPrefixed.size());
    lengthPrefixed = Bytes{0, 0, 0, unitLength} + lengthPrefixed + Bytes{0, 0, 0, 5} + kSliceH264;
    Bytes elevenEntries;
    for (uint8_t i = 0; i < 11; ++i)
        elevenEntries = elevenEntries + entry(i, {i});
    Bytes escaped = kStart4 + Bytes{6, 5, 21} + kUuidA + Bytes{4, 3, 0, 0, 3, 1, 0x80} + kStart4 + kSliceH264;

    const std::vector<Case> cases = {
        {"identifier A takes one entry", kStart4 + seiUnit(kUuidA, twoEntries) + kStart4 + kSliceH264, false,
         {{1, {10, 11}}}},
        {"identifier C takes them all", kStart4 + seiUnit(kUuidC, twoEntries) + kStart4 + kSliceH264, false,
         {{1, {10, 11}}, {2, {20, 21, 22}}}},
        {"unknown identifier: the whole body", kStart4 + seiUnit(Bytes(16, 0x11), {1, 2}) + kStart4 + kSliceH264,
         false, {{-1, Bytes(16, 0x11) + Bytes{1, 2}}}},
        {"length-prefixed units", lengthPrefixed, false, {{7, {1, 2, 3}}}},
        {"hevc unit read as h264", kStart4 + seiUnit(kUuidA, entry(3, {4}), true) + kStart4 + kSliceH264, false, {}},
        {"hevc unit read as hevc", kStart4 + seiUnit(kUuidA, entry(3, {4}), true) + kStart4 + Bytes{2, 1, 5, 5, 5},
         true, {{3, {4}}}},
        {"more than ten entries store nothing", kStart4 + seiUnit(kUuidC, elevenEntries) + kStart4 + kSliceH264,
         false, {}},
        {"emulation prevention removed before parsing", escaped, false, {{4, {0, 0, 1}}}},
        {"message running past the end", kStart4 + Bytes{6, 5, 200} + kUuidA + Bytes{1, 1, 1}, false, {}},
        {"no SEI", kStart4 + kSliceH264, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = parseSei(c.packet.data(), c.packet.size(), 1000, c.hevc);
        if (c.entries.empty()) {
            EXPECT_FALSE(record.has_value());
            continue;
        }
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->pts, 1000);
        ASSERT_EQ(record->entries.size(), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(record->entries[i].type, c.entries[i].first);
            const auto& entryBytes = record->entries[i];
            EXPECT_EQ(Bytes(entryBytes.data, entryBytes.data + entryBytes.length), c.entries[i].second);
        }
    }
}

Bytes seiPacket(uint8_t tag)
{
    return kStart4 + seiUnit(kUuidA, entry(tag, {tag})) + kStart4 + kSliceH264;
}

TEST(SeiStore, MatchesExactlyThenWithinTenMillisecondsAndDropsStaleRecords)
{
    SeiStore store;
    for (int64_t pts : {985, 1000, 1995, 3000}) {
        const Bytes packet = seiPacket(static_cast<uint8_t>(pts % 256));
        store.parse(packet.data(), packet.size(), pts);
    }
    EXPECT_EQ(store.size(), 4u);
    EXPECT_EQ(store.take(1000).pts, 1000);
    EXPECT_EQ(store.size(), 2u) << "the record at 985 is freed unseen";
    EXPECT_EQ(store.take(2005).pts, 1995);
    EXPECT_TRUE(store.take(2500).entries.empty());
    EXPECT_EQ(store.size(), 1u);

    for (int i = 0; i < 60; ++i) {
        const Bytes packet = seiPacket(1);
        store.parse(packet.data(), packet.size(), 4000 + i);
    }
    EXPECT_LE(store.size(), SeiStore::kMaxRecords);
}

TEST(StreamMetadata, MarkersPrivateDataAndSeiReachTheHost)
{
    test::FakeVideoPlayer player;
    StreamMetadata metadata(player);
    auto check = [&](const Bytes& bytes, int64_t pts) {
        MediaPacket packet{const_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), kPacketVideo, 0, 1,
                           pts, pts, 0, 0};
        return metadata.checkPacket(packet, 27);
    };

    EXPECT_EQ(check(kStart4 + Bytes{11, 0x80}, 0), -1);
    EXPECT_EQ(player.count(VEL_MSG_END_OF_STREAM), 1u);
    EXPECT_EQ(check(kStart4 + Bytes{17, 0x80}, 0), -1);
    EXPECT_TRUE(metadata.connectInBackground());

    Bytes delivered;
    player.sei = false;
    EXPECT_EQ(check(kStart4 + Bytes{20, 5, 6} + kStart4 + Bytes{19} + timePayload(777) + kStart4 + kSliceH264, 40), 0);
    EXPECT_FALSE(metadata.connectInBackground());
    ASSERT_EQ(player.count(VEL_MSG_PRIVATE_UNIT), 1u);
    for (const auto& m : player.messages()) {
        if (m.code == VEL_MSG_PRIVATE_UNIT) {
            EXPECT_EQ(m.a2, 2);
        }
    }
    VelVideoFrame frame{};
    metadata.takePendingTimes(frame);
    EXPECT_EQ(frame.privateTime[0], 777);
    metadata.takePendingTimes(frame);
    EXPECT_EQ(frame.privateTime[0], 0) << "the times belong to one frame only";

    // SEI: only with analysis on; dropped frames only when the host asked for them.
    player.sei = true;
    check(seiPacket(9), 80);
    check(seiPacket(10), 120);
    VelVideoFrame shown{};
    shown.packetPts = 80;
    VelVideoFrame dropped{};
    dropped.packetPts = 120;
    metadata.dispatchSei(shown, true, 27);
    ASSERT_EQ(player.count(VEL_MSG_SEI_ENTRY), 1u);
    metadata.dispatchSei(dropped, false, 27);
    EXPECT_EQ(player.count(VEL_MSG_SEI_ENTRY), 1u);
    for (const auto& m : player.messages()) {
        if (m.code == VEL_MSG_SEI_ENTRY) {
            EXPECT_EQ(m.a1, 9);
        }
    }

    player.seiShownOnly = false;
    check(seiPacket(11), 160);
    VelVideoFrame droppedAgain{};
    droppedAgain.packetPts = 160;
    metadata.dispatchSei(droppedAgain, false, 27);
    EXPECT_EQ(player.count(VEL_MSG_SEI_ENTRY), 2u);
}

}  // namespace
}  // namespace vel
