// The audio playback thread of a recorded-stream player: audio packets from the
// engine's queue are decoded into 70 ms PCM chunks that keep the player's output
// filled ahead, and the A-V sync's audio clock follows what was handed over.
#pragma once

#include "foundation/comn_thread.h"
#include "recorded/hls_handle.h"

#include <cstdint>

struct MediaBuffer;

namespace vel {

class mediaplayer;
struct AnnouncedStream;
struct PlayerContext;

class RecordedAudioThread : public comn::Thread {
public:
    // Holds a ref on the player context handle until destroyed.
    RecordedAudioThread(HlsHandle* contextHandle, mediaplayer& player);
    ~RecordedAudioThread() override;

protected:
    int run() override;

private:
    // One pass; the milliseconds to sleep after it, or kLeave to end the thread.
    int64_t pass(PlayerContext& context);
    bool openAudio(PlayerContext& context, const AnnouncedStream& stream);
    // 50: nothing wanted now; -1: the end of the audio; 0: work was done.
    int feed(PlayerContext& context, const AnnouncedStream& stream);
    // Decodes the packets of `list` into chunks; under the context's PCM lock.
    void decodeLocked(PlayerContext& context, MediaBuffer& list);
    void push(PlayerContext& context);
    void audioEnded(PlayerContext& context);
    bool waiting(PlayerContext& context);

    static constexpr int64_t kLeave = -1;

    HlsHandle* const contextHandle_;
    mediaplayer& player_;
    bool opened_ = false;
    int64_t endMarkMs_ = 0;
};

}  // namespace vel
