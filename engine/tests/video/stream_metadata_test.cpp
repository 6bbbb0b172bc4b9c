// In-band metadata: private units, SEI entries, the store's matching and the dispatch.
#include "video/nal_framing.h"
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

// The left side is taken by value and extended, so a chain of + builds a packet without touching
// the shared constants.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The framing says how units are separated in a packet: the default stands for start codes, a
// number for the size in bytes of the big-endian length before each unit.
const NalFraming kStartCodes{};
const NalFraming kLength4{4};
const NalFraming kLength2{2};

const Bytes kStart4 = {0, 0, 0, 1};
const Bytes kStart3 = {0, 0, 1};
// An H.264 slice (0x65 & 0x1F is type 5) that ends the metadata part of a packet. It is 5 bytes
// long, which the hand-written length prefix in the SeiParser test relies on.
const Bytes kSliceH264 = {0x65, 0x88, 0x84, 0x21, 0xA0};
// The parser treats the two identifiers differently: with kUuidA it keeps one entry of the
// message, with kUuidC all of them, as the SeiParser cases show.
const Bytes kUuidA = {0x8F, 0x6A, 0x37, 0x7F, 0x3E, 0xE4, 0x43, 0xEC, 0x8C, 0x2E, 0xD6, 0xB3, 0x48, 0x3C, 0xF8, 0x52};
const Bytes kUuidC = {0xFA, 0x32, 0x54, 0x3B, 0x35, 0x66, 0x47, 0xB1, 0xB8, 0x02, 0x27, 0xD2, 0x8F, 0x5B, 0x8C, 0xA1};

// A time payload: the value's bytes with filler at positions 2, 5 and 8.
Bytes timePayload(uint64_t value)
{
    // The value goes out highest byte first, and the filler keeps two zero bytes from being
    // followed by a low one, which would need escaping. 42 becomes 00 00 FF 00 00 FF 00 00 FF 00
    // 2A.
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

// What one scan reports: the times come back as the return value, the data units one by one
// through the callback.
struct ScanOutcome {
    PrivateUnitResult times;
    std::vector<Bytes> data;
};

// A unit behind a big-endian length of `lengthSize` bytes.
Bytes prefixed(const Bytes& unit, int lengthSize = 4)
{
    Bytes out;
    for (int i = lengthSize - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(unit.size() >> (8 * i)));
    return out + unit;
}

// An H.264 user-data SEI unit of exactly `unitLength` bytes (260 to 509): as a
// length-prefixed unit its length reads 00 00 01 xx, a start code and a header.
Bytes seiUnitOfLength(size_t unitLength)
{
    // header, payload type, two size bytes (255 + rest), trailing bits
    const size_t size = unitLength - 5;
    Bytes unit = {6, 5, 255, static_cast<uint8_t>(size - 255)};
    unit.insert(unit.end(), 16, 0x11);
    unit.insert(unit.end(), size - 16, 0x55);
    unit.push_back(0x80);
    return unit;
}

// Runs one packet through the scanner with a fresh scratch buffer. The callback copies each unit
// into the outcome, so the result does not depend on how long the scanner's pointers stay valid.
// The tests pass codec 27 for H.264 and 173 for HEVC.
ScanOutcome scan(const Bytes& packet, int32_t codecId = 27, NalFraming framing = kStartCodes)
{
    ScanOutcome outcome;
    std::vector<uint8_t> buffer;
    outcome.times = scanPrivateUnits(packet.data(), packet.size(), codecId, framing, buffer,
                                     [&](const uint8_t* data, size_t size) { outcome.data.emplace_back(data, data + size); });
    return outcome;
}

TEST(PrivateUnits, DataUnitsAreUnescapedOrRefused)
{
    struct Case {
        const char* name;
        Bytes packet;
        std::vector<Bytes> delivered;
        NalFraming framing = kStartCodes;
    };
    // A 276-byte unit: its length 00 00 01 14 reads as a start code and a type 20 header.
    Bytes looksLikeData = seiUnitOfLength(276);
    // HEVC headers are two bytes with the type shifted left by one, so type 44 is written as 44 <<
    // 1 and then 1, and the payload starts at the third byte. In the last case the second length
    // claims 9 bytes where 3 are left: the unit before it is still delivered, the cut one is not.
    const std::vector<Case> cases = {
        {"emulation prevention removed", kStart4 + Bytes{20, 0xAA, 0, 0, 3, 4, 0xBB} + kStart3 + kSliceH264,
         {{0xAA, 0, 0, 4, 0xBB}}},
        {"forbidden sequence refused", kStart4 + Bytes{20, 0xAA, 0, 0, 2, 0xBB} + kStart3 + kSliceH264, {}},
        {"type 22 as well", kStart4 + Bytes{22, 1, 2, 3}, {{1, 2, 3}}},
        {"units after the slice are not read", kStart4 + kSliceH264 + kStart4 + Bytes{20, 1, 2, 3}, {}},
        {"hevc data unit", kStart4 + Bytes{44 << 1, 1, 9, 8, 7}, {{9, 8, 7}}},
        {"a 4-byte unit after a 3-byte code ends the walk", kStart3 + Bytes{20, 1, 2, 3}, {{1, 2, 3}}},
        {"no start code", Bytes{20, 1, 2, 3, 4, 5, 6}, {}},
        {"length-prefixed units",
         prefixed(Bytes{9, 0xF0}) + prefixed(Bytes{20, 0xAA, 0, 0, 3, 4}) + prefixed(kSliceH264) +
             prefixed(Bytes{20, 1}),
         {{0xAA, 0, 0, 4}}, kLength4},
        {"two-byte lengths", prefixed(Bytes{22, 1, 2, 3}, 2) + prefixed(kSliceH264, 2), {{1, 2, 3}}, kLength2},
        {"hevc length-prefixed data unit", prefixed(Bytes{44 << 1, 1, 9, 8, 7}), {{9, 8, 7}}, kLength4},
        {"a length that looks like a start code", prefixed(looksLikeData) + prefixed(kSliceH264), {}, kLength4},
        {"a length past the end ends the walk",
         prefixed(Bytes{20, 1, 2}) + Bytes{0, 0, 0, 9, 20, 5, 6}, {{1, 2}}, kLength4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The codec follows from the case name: a name containing "hevc" is scanned as HEVC, any
        // other as H.264. Renaming a case can therefore change what it tests.
        const int32_t codec = std::string(c.name).find("hevc") != std::string::npos ? 173 : 27;
        EXPECT_EQ(scan(c.packet, codec, c.framing).data, c.delivered);
    }
}

TEST(PrivateUnits, TimeUnitsGiveStreamAndSecondTimes)
{
    // Larger than 32 bits, so a time that lost its upper bytes would not compare equal.
    const uint64_t streamTime = 1'700'000'123'456;
    const auto outcome = scan(kStart4 + Bytes{19} + timePayload(streamTime) + kStart4 + Bytes{18} +
                              timePayload(42) + kStart4 + kSliceH264);
    EXPECT_EQ(outcome.times.streamTime, static_cast<int64_t>(streamTime));
    EXPECT_EQ(outcome.times.secondTime, 42);

    // One byte short of the 11 a time payload has. The unit must be ignored as a whole, leaving
    // the time at 0, instead of giving a value from the bytes that are there.
    Bytes shortPayload = timePayload(7);
    shortPayload.resize(10);
    EXPECT_EQ(scan(kStart4 + Bytes{19} + shortPayload + kStart4 + kSliceH264).times.streamTime, 0);

    // In HEVC the stream time has type 43 instead of 19. No slice follows here, so the unit is
    // also read when it is the last in the packet.
    const auto hevc = scan(kStart4 + Bytes{43 << 1, 1} + timePayload(99), 173);
    EXPECT_EQ(hevc.times.streamTime, 99);

    const auto lengthPrefixed = scan(prefixed(Bytes{19} + timePayload(streamTime)) + prefixed(Bytes{18} + timePayload(5)) +
                                         prefixed(kSliceH264),
                                     27, kLength4);
    EXPECT_EQ(lengthPrefixed.times.streamTime, static_cast<int64_t>(streamTime));
    EXPECT_EQ(lengthPrefixed.times.secondTime, 5);
}

TEST(PrivateUnits, FirstUnitMarksTheWholePacket)
{
    struct Case {
        const char* name;
        Bytes packet;
        int32_t codecId;
        NalFraming framing;
        PacketMarker expected;
    };
    // Units of 267 and 273 bytes: their lengths read 00 00 01 0B and 00 00 01 11,
    // a start code followed by the end-of-stream and the background types.
    const Bytes lookalikeEnd = prefixed(seiUnitOfLength(267)) + prefixed(kSliceH264);
    const Bytes lookalikeBackground = prefixed(seiUnitOfLength(273)) + prefixed(kSliceH264);
    // Types 11 and 17 mark a packet in H.264, 37 and 41 in HEVC. A lone header byte is enough for
    // a marker. With a length of 0 the first unit is empty, so the 11 behind it is no header, and
    // a length beyond the packet gives no marker either.
    const std::vector<Case> cases = {
        {"end of stream", kStart4 + Bytes{11, 0}, 27, kStartCodes, PacketMarker::kEndOfStream},
        {"background after a 3-byte code", kStart3 + Bytes{17, 0}, 27, kStartCodes, PacketMarker::kSenderInBackground},
        {"hevc end of stream", kStart4 + Bytes{37 << 1, 1}, 173, kStartCodes, PacketMarker::kEndOfStream},
        {"hevc background", kStart4 + Bytes{41 << 1, 1}, 173, kStartCodes, PacketMarker::kSenderInBackground},
        {"header only", kStart4 + Bytes{11}, 27, kStartCodes, PacketMarker::kEndOfStream},
        {"start code only", kStart4, 27, kStartCodes, PacketMarker::kNone},
        {"slice", kStart4 + kSliceH264, 27, kStartCodes, PacketMarker::kNone},
        {"length-prefixed end of stream", prefixed(Bytes{11}), 27, kLength4, PacketMarker::kEndOfStream},
        {"length-prefixed background, two-byte length", prefixed(Bytes{17}, 2), 27, kLength2,
         PacketMarker::kSenderInBackground},
        {"length-prefixed hevc end of stream", prefixed(Bytes{37 << 1, 1}), 173, kLength4, PacketMarker::kEndOfStream},
        {"length that looks like an end of stream", lookalikeEnd, 27, kLength4, PacketMarker::kNone},
        {"length that looks like a background marker", lookalikeBackground, 27, kLength4, PacketMarker::kNone},
        {"length past the end", Bytes{0, 0, 0, 9, 11}, 27, kLength4, PacketMarker::kNone},
        {"empty length-prefixed unit", Bytes{0, 0, 0, 0, 11}, 27, kLength4, PacketMarker::kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The declared framing has to be passed on: the lookalike packets begin with 00 00 01 0B
        // and 00 00 01 11, and just the knowledge that these are lengths tells them from real
        // markers.
        EXPECT_EQ(packetMarker(c.packet.data(), c.packet.size(), c.codecId, c.framing), c.expected);
    }
}

TEST(NalFraming, DecidedByTheExtradataAsTheDecoderDecides)
{
    struct Case {
        const char* name;
        int32_t codecId;
        Bytes extradata;
        int32_t lengthSize;
    };
    // An hvcC record keeps its length size in the low two bits of byte 21, less one: 0xF3 gives 3
    // + 1 = 4 and 0xF1 gives 1 + 1 = 2. In avcC the same bits sit in byte 4, so 0xFF means 4 and
    // 0xFD means 2.
    Bytes hvcc(23, 0);
    hvcc[0] = 1;
    hvcc[21] = 0xF3;
    // Copied after byte 0 is set, so both records carry the version and differ just in the length
    // size.
    Bytes hvccTwoBytes = hvcc;
    hvccTwoBytes[21] = 0xF1;
    const std::vector<Case> cases = {
        {"avcC, 4-byte lengths", 27, {1, 0x42, 0xC0, 0x0A, 0xFF, 0xE1, 0}, 4},
        {"avcC, 2-byte lengths", 27, {1, 0x42, 0xC0, 0x0A, 0xFD, 0xE1, 0}, 2},
        {"avcC cut short", 27, {1, 0x42, 0xC0, 0x0A, 0xFF}, 0},
        {"parameter sets with start codes", 27, kStart4 + Bytes{0x67, 0x42, 0xC0, 0x0A}, 0},
        {"no extradata", 27, {}, 0},
        {"hvcC, 4-byte lengths", 173, hvcc, 4},
        {"hvcC, 2-byte lengths", 173, hvccTwoBytes, 2},
        {"hevc parameter sets with start codes", 173, kStart4 + Bytes{0x40, 0x01, 0x0C}, 0},
        {"hevc with a 3-byte start code", 173, kStart3 + Bytes{0x40, 0x01, 0x0C}, 0},
        {"other codecs", 12, {1, 0x42, 0xC0, 0x0A, 0xFF, 0xE1, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A length size of 0 means start codes. It is also the answer for a record cut short, for
        // missing extradata and for a codec that is neither H.264 nor HEVC.
        EXPECT_EQ(framingFromExtradata(c.codecId, c.extradata.data(), c.extradata.size()).lengthSize, c.lengthSize);
    }
}

// One user-data SEI message (payload type 5) in an H.264 SEI unit.
Bytes seiUnit(const Bytes& uuid, const Bytes& body, bool hevc = false)
{
    // The identifier counts as part of the payload, so the size written below covers it. No
    // emulation prevention is added, so a body with 00 00 followed by a byte up to 3 has to be
    // escaped by the caller.
    Bytes payload = uuid + body;
    Bytes message = {5};
    size_t size = payload.size();
    // The size is a run of 255s and a final byte below 255: 300 becomes 255, 45. With exactly 255
    // the loop still runs once and a 0 follows, because the final byte is what ends the run.
    while (size >= 255) {
        message.push_back(255);
        size -= 255;
    }
    message.push_back(static_cast<uint8_t>(size));
    message = message + payload + Bytes{0x80};
    return (hevc ? Bytes{39 << 1, 1} : Bytes{6}) + message;
}

// One tag byte, one length byte, then the data. It suits data shorter than 255 bytes: a length
// byte of 255 means that another one follows and is added, as the long SEI unit in the next test
// has it (255 + 1 = 256).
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
        NalFraming framing = kStartCodes;
    };
    // The unit is 25 bytes: header, type, size, 16 identifier bytes, a 5-byte entry and the
    // trailing byte. Its prefix 00 00 00 19 cannot be taken for a start code, so the packet must
    // parse both with the framing declared and without.
    Bytes lengthPrefixed = seiUnit(kUuidA, entry(7, {1, 2, 3}));
    const auto unitLength = static_cast<uint8_t>(lengthPrefixed.size());
    lengthPrefixed = Bytes{0, 0, 0, unitLength} + lengthPrefixed + Bytes{0, 0, 0, 5} + kSliceH264;
    // One entry above the limit of ten, under the identifier that keeps all its entries.
    Bytes elevenEntries;
    for (uint8_t i = 0; i < 11; ++i)
        elevenEntries = elevenEntries + entry(i, {i});
    // The size of 21 counts the unescaped payload: 16 identifier bytes, tag, length and three data
    // bytes. The 3 inserted after 00 00 is not counted, so a parser that takes the size before
    // removing it would stop a byte too early.
    Bytes escaped = kStart4 + Bytes{6, 5, 21} + kUuidA + Bytes{4, 3, 0, 0, 3, 1, 0x80} + kStart4 + kSliceH264;
    // An SEI unit of 300 bytes with one 256-byte entry: its 4-byte length reads
    // 00 00 01 2C, which without the declared framing is taken for a start code.
    const Bytes longSei = Bytes{6, 5, 255, 40} + kUuidA + Bytes{8, 255, 1} + Bytes(276, 0x42) + Bytes{0x80};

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
        {"declared 4-byte lengths", lengthPrefixed, false, {{7, {1, 2, 3}}}, kLength4},
        {"declared 2-byte lengths", prefixed(seiUnit(kUuidA, entry(7, {1, 2, 3})), 2) + prefixed(kSliceH264, 2), false,
         {{7, {1, 2, 3}}}, kLength2},
        {"declared lengths, SEI after another unit",
         prefixed(Bytes{9, 0xF0}) + prefixed(seiUnit(kUuidC, twoEntries)) + prefixed(kSliceH264), false,
         {{1, {10, 11}}, {2, {20, 21, 22}}}, kLength4},
        {"declared length that looks like a start code", prefixed(longSei) + prefixed(kSliceH264), false,
         {{8, Bytes(256, 0x42)}}, kLength4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = parseSei(c.packet.data(), c.packet.size(), 1000, c.hevc, c.framing);
        // No expected entries means no record at all; a record with an empty list would fail here.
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
            // Compares through the entry's own length, so both a wrong length and wrong bytes show
            // up.
            EXPECT_EQ(Bytes(entryBytes.data, entryBytes.data + entryBytes.length), c.entries[i].second);
        }
    }
}

// The tag doubles as the single data byte, so a test can tell by the entry which packet it came
// from.
Bytes seiPacket(uint8_t tag)
{
    return kStart4 + seiUnit(kUuidA, entry(tag, {tag})) + kStart4 + kSliceH264;
}

TEST(SeiStore, MatchesExactlyThenWithinTenMillisecondsAndDropsStaleRecords)
{
    SeiStore store;
    // Each record lies more than 10 from its neighbours, so a lookup can match one of them at
    // most.
    for (int64_t pts : {985, 1000, 1995, 3000}) {
        const Bytes packet = seiPacket(static_cast<uint8_t>(pts % 256));
        store.parse(packet.data(), packet.size(), pts, kStartCodes);
    }
    EXPECT_EQ(store.size(), 4u);
    // An exact match wins although 985 is older, and taking it also drops what lies before it: of
    // four records, 1995 and 3000 remain.
    EXPECT_EQ(store.take(1000).pts, 1000);
    EXPECT_EQ(store.size(), 2u) << "the record at 985 is freed unseen";
    // 2005 is exactly 10 away from 1995, so the limit itself still counts as a match.
    EXPECT_EQ(store.take(2005).pts, 1995);
    // 2500 is too far from 3000. The miss gives a record without entries and must leave the later
    // one in the store for its own frame.
    EXPECT_TRUE(store.take(2500).entries.empty());
    EXPECT_EQ(store.size(), 1u);

    // None of these is taken, so without a cap the store would grow by one for each packet.
    for (int i = 0; i < 60; ++i) {
        const Bytes packet = seiPacket(1);
        store.parse(packet.data(), packet.size(), 4000 + i, kStartCodes);
    }
    EXPECT_LE(store.size(), SeiStore::kMaxRecords);
}

TEST(StreamMetadata, MarkersPrivateDataAndSeiReachTheHost)
{
    test::FakeVideoPlayer player;
    StreamMetadata metadata(player);
    // Wraps the bytes as a video packet with pts in both time fields. The cast is there because
    // the packet's data pointer is not const; the bytes have to live just until the call returns.
    // The result is -1 for a marker packet and 0 for one that goes on to be decoded.
    auto check = [&](const Bytes& bytes, int64_t pts) {
        MediaPacket packet{const_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), kPacketVideo, 0, 1,
                           pts, pts, 0, 0};
        return metadata.checkPacket(packet, 27, kStartCodes);
    };

    EXPECT_EQ(check(kStart4 + Bytes{11, 0x80}, 0), -1);
    EXPECT_EQ(player.count(VEL_MSG_END_OF_STREAM), 1u);
    EXPECT_EQ(check(kStart4 + Bytes{17, 0x80}, 0), -1);
    EXPECT_TRUE(metadata.connectInBackground());

    Bytes delivered;
    // With analysis off, this packet still delivers its private data and time.
    player.sei = false;
    EXPECT_EQ(check(kStart4 + Bytes{20, 5, 6} + kStart4 + Bytes{19} + timePayload(777) + kStart4 + kSliceH264, 40), 0);
    // An ordinary packet ends the background state that the marker before it set.
    EXPECT_FALSE(metadata.connectInBackground());
    ASSERT_EQ(player.count(VEL_MSG_PRIVATE_UNIT), 1u);
    for (const auto& m : player.messages()) {
        if (m.code == VEL_MSG_PRIVATE_UNIT) {
            // The message carries the payload size: the unit 20, 5, 6 without its header byte is
            // 2.
            EXPECT_EQ(m.a2, 2);
        }
    }
    VelVideoFrame frame{};
    // The time read from the packet waits in the metadata object until a frame collects it, and
    // collecting clears it.
    metadata.takePendingTimes(frame);
    EXPECT_EQ(frame.privateTime[0], 777);
    metadata.takePendingTimes(frame);
    EXPECT_EQ(frame.privateTime[0], 0) << "the times belong to one frame only";

    // SEI: only with analysis on; dropped frames only when the host asked for them.
    player.sei = true;
    check(seiPacket(9), 80);
    check(seiPacket(10), 120);
    VelVideoFrame shown{};
    // A frame finds its SEI record through packetPts, so this has to equal the pts its packet was
    // checked with.
    shown.packetPts = 80;
    VelVideoFrame dropped{};
    dropped.packetPts = 120;
    // Two steps: holdSei picks the record for the frame, with the flag telling whether the frame
    // is shown, and sendHeldSei passes its entries to the host.
    metadata.holdSei(shown, true, 27);
    metadata.sendHeldSei();
    ASSERT_EQ(player.count(VEL_MSG_SEI_ENTRY), 1u);
    metadata.holdSei(dropped, false, 27);
    metadata.sendHeldSei();
    EXPECT_EQ(player.count(VEL_MSG_SEI_ENTRY), 1u);
    for (const auto& m : player.messages()) {
        if (m.code == VEL_MSG_SEI_ENTRY) {
            // The message names the entry's tag, so 9 proves that it came from the shown frame and
            // not from the dropped one at 120.
            EXPECT_EQ(m.a1, 9);
        }
    }

    player.seiShownOnly = false;
    check(seiPacket(11), 160);
    VelVideoFrame droppedAgain{};
    droppedAgain.packetPts = 160;
    metadata.holdSei(droppedAgain, false, 27);
    metadata.sendHeldSei();
    // The count runs over the whole test: one entry from the shown frame and now one from a
    // dropped frame.
    EXPECT_EQ(player.count(VEL_MSG_SEI_ENTRY), 2u);
}

}  // namespace
}  // namespace vel
