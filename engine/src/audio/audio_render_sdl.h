// The process-wide SDL audio device: a pull callback mixes every player's source.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vel {

class AudioOutputSource;

class AudioRenderSdl {
public:
    // Created on first use; kept alive by every source, so it outlives them all.
    static std::shared_ptr<AudioRenderSdl> instance();
    ~AudioRenderSdl();

    void addSource(AudioOutputSource* source);
    // Unlinks the source; with the last one gone the device is paused and closed,
    // outside the sources mutex that the pull callback takes.
    void removeSource(AudioOutputSource* source);

    // Opens the device when none is open; without a sound device the output
    // opens silent and pulls the sources on the wall clock. Negative when
    // neither can open.
    int open(int32_t sampleRate, int32_t channels);
    // Pausing one player silences every player of the process.
    int pauseAll();
    void resume();
    bool isOpen();
    bool isPaused();
    uint32_t queuedBytes();

    AudioRenderSdl(const AudioRenderSdl&) = delete;
    AudioRenderSdl& operator=(const AudioRenderSdl&) = delete;

private:
    enum PauseState { kNeverOpened = 0, kPlaying = 1, kPaused = 2 };

    AudioRenderSdl();
    static void pull(void* self, Uint8* stream, int length);
    void mixInto(Uint8* stream, int length);
    void closeLocked();
    int openDevice(int32_t sampleRate, int32_t channels);
    // (Re)starts SDL's audio with the named driver, or the environment's choice.
    void useDriver(const char* name);

    std::mutex sourcesMutex_;
    std::vector<AudioOutputSource*> sources_;
    std::vector<uint8_t> scratch_;

    std::mutex deviceMutex_;
    SDL_AudioSpec spec_{};
    SDL_AudioDeviceID device_ = 0;
    bool opened_ = false;
    PauseState pauseState_ = kNeverOpened;
    bool audioReady_ = false;
    bool silent_ = false;
};

}  // namespace vel
