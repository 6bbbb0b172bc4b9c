// Audio pipeline test fixture.
#include "audio_pipeline_fixture.h"

#include <kelvo_testing/fixtures.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace vel::test {

AudioPipelineFixture::AudioPipelineFixture()
{
    source_ = std::make_unique<DemuxedAudio>(kelvo::testing::fixture(
        {"sine-stereo-2s", "aac",
         {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2", "-c:a", "aac", "-b:a",
          "96k", "-f", "adts"}}));
    PlaySession session{};
    std::strcpy(session.serial, "pipeline");
    session.externalInput = 1;
    player_ = std::make_unique<Velplayer>(true, &session);
    // Installed before start() so that the first buffering message is already recorded.
    player_->setMsgCallBack(&MessageRecorder::callback, messages_.user());
}

AudioPipelineFixture::~AudioPipelineFixture()
{
    // Shut down while messages_ is still alive, since the player's threads may report to it until
    // they are joined.
    player_->shutdown();
}

void AudioPipelineFixture::start()
{
    if (!audio().start())
        throw std::runtime_error("audio path did not start");
    // Rate and channel count must match the ffmpeg arguments in the constructor.
    audio().setAudioParams(44100, 2, AV_CODEC_ID_AAC, nullptr, nullptr);
}

int64_t AudioPipelineFixture::pushAll(int64_t offsetMs)
{
    int64_t last = 0;
    // Each packet is copied, so shifts never add up: pushAll(2100) then pushAll(4200) both count
    // from the original timestamps.
    for (MediaPacket packet : source_->packets()) {
        packet.pts += offsetMs;
        packet.dts += offsetMs;
        audio().pushPacket(packet);
        last = packet.pts;
    }
    return last;
}

int64_t AudioPipelineFixture::pushFirst(size_t count)
{
    int64_t last = 0;
    // A count beyond the clip stops at its last packet; zero pushes nothing and returns 0.
    for (size_t i = 0; i < count && i < source_->packets().size(); ++i) {
        audio().pushPacket(source_->packets()[i]);
        last = source_->packets()[i].pts;
    }
    return last;
}

void AudioPipelineFixture::waitUntilPlayedTo(int64_t pts)
{
    // PCM may still wait in a paused output when this returns. There is no time limit, so a pts
    // the clock never reaches hangs the test.
    while (audio().queuedPackets() > 0 || player_->sync().audioClock() < pts)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace vel::test
