// The audio playback thread of a recorded-stream player: audio packets from the
// engine's queue are decoded into 70 ms PCM chunks that keep the player's output
// filled ahead, and the A-V sync's audio clock follows what was handed over.
#pragma once

#include "recorded_player/audio_clock_jumps.h"
#include "recorded_player/recorded_playback_thread.h"

#include <cstdint>

struct MediaBuffer;

namespace vel {

class RecordedAudioThread : public RecordedPlaybackThread {
public:
    RecordedAudioThread(HlsHandle* contextHandle, mediaplayer& player);
    // Joins first: the thread calls this object's passes.
    ~RecordedAudioThread() override { stop(); }

private:
    void begin(PlayerContext& context) override;
    int64_t pass(PlayerContext& context) override;
    void end(PlayerContext& context) override;
    bool openAudio(PlayerContext& context, const AnnouncedStream& stream);
    // 50: nothing wanted now; -1: the end of the audio; 0: work was done.
    int feed(PlayerContext& context, const AnnouncedStream& stream);
    // Decodes the packets of `list` into chunks; under the context's PCM lock.
    void decodeLocked(PlayerContext& context, MediaBuffer& list);
    // True while the sound, about to start (after opening or a seek), waits for the first picture.
    bool waitForPicture(PlayerContext& context);
    void push(PlayerContext& context);
    void audioEnded(PlayerContext& context);
    bool waiting(PlayerContext& context);

    bool opened_ = false;
    AudioClockJumps jumps_;
    // Monotonic ms since which the starting sound waits for a picture; 0 while it does not.
    int64_t pictureWaitSinceMs_ = 0;
    int64_t endMarkMs_ = 0;
    // Without a video thread: monotonic ms by which the last sound has played out.
    int64_t playedOutByMs_ = 0;
};

}  // namespace vel
