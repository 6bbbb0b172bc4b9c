// The audio decoder against AAC made with the ffmpeg command.
#include "audio/ffmpeg_audio_decoder.h"
#include "demuxed_audio.h"
#include "foundation/engine_log.h"

#include <gtest/gtest.h>
#include <kelvo_testing/fixtures.h>
#include <kelvo_testing/temporary_directory.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

using kelvo::testing::fixture;
using vel::DecodedAudio;
using vel::FFmpeg_AudioDecoder;
using vel::test::DemuxedAudio;

struct DecodeResult {
    int64_t frames = 0;          // PCM frames over all blocks
    int64_t zeroCrossings = 0;   // of the first channel
    int producedBlocks = 0;
    int emptyBlocks = 0;
    bool blocksWhole = true;     // every block a whole number of frames
};

// Feeds the packets in order and adds up what comes out. The decoder isn't drained at the end, so
// samples it still holds back are missing from the total; the tests allow for that in their
// margins.
DecodeResult decodeAll(FFmpeg_AudioDecoder& decoder, const DemuxedAudio& audio)
{
    DecodeResult result;
    int16_t previous = 0;
    for (const vel::MediaPacket& packet : audio.packets()) {
        DecodedAudio out;
        // No output isn't an error in itself: the packet may have been taken in and its sound may
        // come with a later one.
        if (!decoder.decode(packet, out)) {
            ++result.emptyBlocks;
            continue;
        }
        ++result.producedBlocks;
        const int channels = decoder.outputChannels();
        // Samples are 16 bit, so a stereo frame is 4 bytes and a block of 4096 bytes holds 1024
        // frames. The channel count is asked of the decoder because it can differ from the one
        // given to init().
        const int frameBytes = 2 * channels;
        if (out.length % frameBytes != 0)
            result.blocksWhole = false;
        const int frames = out.length / frameBytes;
        for (int i = 0; i < frames; ++i) {
            int16_t sample;
            // Copied rather than read through a cast pointer, which would need an aligned address.
            // Stepping by whole frames picks the first channel.
            std::memcpy(&sample, out.pcm + static_cast<ptrdiff_t>(i) * frameBytes, sizeof sample);
            // Zero counts as positive, so -3, 0, 5 is one crossing. `previous` lives on between
            // blocks, so a crossing at a block boundary is counted too.
            if ((previous < 0) != (sample < 0))
                ++result.zeroCrossings;
            previous = sample;
        }
        result.frames += frames;
    }
    return result;
}

// ADTS puts a header before each AAC frame. Such files can be joined byte by byte and decoded
// without a demuxer context, and the tests below do both.
std::filesystem::path sineAdts(const std::string& name, int channels, double seconds)
{
    return fixture({name, "aac",
                    {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds),
                     "-ac", std::to_string(channels), "-c:a", "aac", "-b:a", "96k", "-f", "adts"}});
}

TEST(FFmpegAudioDecoder, DecodesAacToThePlayersFormat)
{
    const DemuxedAudio audio(kelvo::testing::audioOnlyM4a());  // 4 s, 44.1 kHz stereo, 440 Hz
    struct Row {
        int rate;
        int channels;
    };
    for (const Row row : {Row{44100, 2}, Row{16000, 1}, Row{48000, 2}}) {
        FFmpeg_AudioDecoder decoder;
        ASSERT_EQ(decoder.init(row.rate, row.channels, AV_CODEC_ID_AAC, nullptr, audio.context()), 0);
        const DecodeResult result = decodeAll(decoder, audio);
        EXPECT_TRUE(result.blocksWhole) << row.rate;
        // Four seconds of output, give or take the encoder's priming and the resampler's delay.
        EXPECT_NEAR(static_cast<double>(result.frames), 4.0 * row.rate, 0.03 * 4.0 * row.rate) << row.rate;
        // A 440 Hz tone crosses zero 880 times a second.
        EXPECT_NEAR(static_cast<double>(result.zeroCrossings), 4.0 * 880, 4.0 * 880 * 0.03) << row.rate;
    }
}

TEST(FFmpegAudioDecoder, AChannelChangeMidStreamRebuildsTheResamplerOnce)
{
    kelvo::testing::TemporaryDirectory dir("engine-audio");
    const auto joined = dir.path() / "mono-then-stereo.aac";
    vel::test::concatenateFiles({sineAdts("sine-mono-1s", 1, 1.0), sineAdts("sine-stereo-1s", 2, 1.0)}, joined);
    const DemuxedAudio audio(joined);

    // Static, so the lambda can use it without a capture; a capturing lambda wouldn't convert to a
    // function pointer. The reset matters when the test is repeated in one process.
    static std::atomic<int> rebuilds{0};
    rebuilds = 0;
    vel::setLogCallback([](int32_t, const char* text, int64_t) {
        // The rebuild is recognised by its log text, so a new wording there must be followed here.
        if (std::strstr(text, "swr_alloc_set_opts changed"))
            ++rebuilds;
    });
    vel::setLogEnabled(true, 0);
    FFmpeg_AudioDecoder decoder;
    // A live stream: no demuxer context, the packets carry ADTS headers.
    ASSERT_EQ(decoder.init(44100, 1, AV_CODEC_ID_AAC, nullptr, nullptr), 0);
    const DecodeResult result = decodeAll(decoder, audio);
    vel::setLogEnabled(false, 2);
    vel::setLogCallback(nullptr);

    // A second of stereo is about 43 packets, so a resampler rebuilt per packet would give far
    // more than 1.
    EXPECT_EQ(rebuilds.load(), 1);
    EXPECT_EQ(decoder.outputChannels(), 1);
    EXPECT_TRUE(result.blocksWhole);
    EXPECT_NEAR(static_cast<double>(result.frames), 2.0 * 44100, 0.05 * 2.0 * 44100);
}

TEST(FFmpegAudioDecoder, SixChannelsAreMixedDownToStereo)
{
    const auto surround = fixture({"sine-6ch-1s", "m4a",
                                   {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1", "-ac",
                                    "6", "-c:a", "aac"}});
    const DemuxedAudio audio(surround);
    FFmpeg_AudioDecoder decoder;
    ASSERT_EQ(decoder.init(48000, 6, AV_CODEC_ID_AAC, nullptr, audio.context()), 0);
    // Six channels were asked for, yet the output has two; sizing frames by the request would
    // split the blocks wrongly.
    EXPECT_EQ(decoder.outputChannels(), 2);
    const DecodeResult result = decodeAll(decoder, audio);
    EXPECT_TRUE(result.blocksWhole);
    EXPECT_NEAR(static_cast<double>(result.frames), 48000.0, 0.05 * 48000);
}

TEST(FFmpegAudioDecoder, DoubleRateHalvesTheOutputAndMayStartEmpty)
{
    const DemuxedAudio audio(kelvo::testing::audioOnlyM4a());
    FFmpeg_AudioDecoder decoder;
    ASSERT_EQ(decoder.init(44100, 2, AV_CODEC_ID_AAC, nullptr, audio.context()), 0);
    decoder.setPlaybackRate(2.0f);
    const DecodeResult result = decodeAll(decoder, audio);
    EXPECT_TRUE(result.blocksWhole);
    // At double rate the stretcher gathers input before it gives any, so some packets yield
    // nothing.
    EXPECT_GT(result.emptyBlocks, 0);
    // Four seconds of input come out as about two (the stretcher keeps a tail).
    EXPECT_NEAR(static_cast<double>(result.frames), 2.0 * 44100, 0.1 * 2.0 * 44100);
}

TEST(FFmpegAudioDecoder, RateChangesWhileDecodingAreSerialised)
{
    // The player's rate export runs on the host's thread while the audio thread
    // decodes; both reach the stretcher only under the decoder lock.
    const DemuxedAudio audio(kelvo::testing::audioOnlyM4a());
    FFmpeg_AudioDecoder decoder;
    ASSERT_EQ(decoder.init(44100, 2, AV_CODEC_ID_AAC, nullptr, audio.context()), 0);
    std::atomic<bool> done{false};
    std::thread host([&] {
        const float rates[] = {0.5f, 1.0f, 1.5f, 2.0f};
        for (int i = 0; !done; ++i)
            decoder.setPlaybackRate(rates[i % 4]);
    });
    // The frame count depends on how the threads interleave, so whole blocks are all that can be
    // checked. EXPECT keeps the test going to the join: leaving with `host` still joinable would
    // terminate the process.
    for (int round = 0; round < 3; ++round)
        EXPECT_TRUE(decodeAll(decoder, audio).blocksWhole);
    done = true;
    host.join();
}

TEST(FFmpegAudioDecoder, PacketsWithoutAudioGiveNothing)
{
    FFmpeg_AudioDecoder decoder;
    ASSERT_EQ(decoder.init(44100, 2, AV_CODEC_ID_AAC, nullptr, nullptr), 0);
    DecodedAudio out;
    vel::MediaPacket empty;
    EXPECT_FALSE(decoder.decode(empty, out));
    uint8_t garbage[64];
    // No byte of this pattern is 0xFF, which would first come at i = 83, so there is no ADTS sync
    // word to find.
    for (size_t i = 0; i < sizeof garbage; ++i)
        garbage[i] = static_cast<uint8_t>(i * 37);
    vel::MediaPacket junk;
    junk.payload = garbage;
    junk.size = sizeof garbage;
    EXPECT_FALSE(decoder.decode(junk, out));
    // The decoder stays usable after bad input.
    const DemuxedAudio audio(sineAdts("sine-stereo-1s", 2, 1.0));
    // Runs on the same decoder. The second holds 44100 frames, so 40000 leaves room for what is
    // held back at the start.
    EXPECT_GT(decodeAll(decoder, audio).frames, 40000);
}

TEST(FFmpegAudioDecoder, AnUnknownCodecFailsToOpen)
{
    FFmpeg_AudioDecoder decoder;
    EXPECT_EQ(decoder.init(44100, 2, AV_CODEC_ID_NONE, nullptr, nullptr), -1);
    DecodedAudio out;
    uint8_t byte = 0;
    vel::MediaPacket packet;
    // A packet with a byte in it, so the refusal comes from the codec that failed to open and not
    // from an empty packet.
    packet.payload = &byte;
    packet.size = 1;
    EXPECT_FALSE(decoder.decode(packet, out));
}

}  // namespace
