// Shared SDL audio device and its pull callback.
#include "audio/audio_render_sdl.h"

#include "audio/audio_output_source.h"
#include "audio/pcm_mixer.h"
#include "foundation/engine_log.h"

#include <algorithm>
#include <cstring>

namespace vel {
namespace {

constexpr const char* kTag = "AudioRenderSDL";
// The legacy SDL audio API always names its one device 1.
constexpr SDL_AudioDeviceID kLegacyDevice = 1;
// Plays nothing and pulls the sources at the pace a sound card would.
constexpr const char* kSilentDriver = "dummy";

}  // namespace

std::shared_ptr<AudioRenderSdl> AudioRenderSdl::instance()
{
    static std::shared_ptr<AudioRenderSdl> output(new AudioRenderSdl());
    return output;
}

AudioRenderSdl::AudioRenderSdl()
{
    // Windows names "directsound" when SDL_AUDIODRIVER is unset; on Linux SDL's
    // own choice is the right one, and a driver set in the environment always wins.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    useDriver(nullptr);
    if (!audioReady_)
        engineLog(4, "%s SDL audio init failed, %s \n", kTag, SDL_GetError());
}

void AudioRenderSdl::useDriver(const char* name)
{
    if (audioReady_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (name)
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, name, SDL_HINT_OVERRIDE);
    audioReady_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // Only this start names the driver: the next one takes the environment's again.
    if (name)
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    silent_ = name != nullptr;
}

AudioRenderSdl::~AudioRenderSdl()
{
    engineLog(2, "%s destroy sdl \n", kTag);
    {
        std::lock_guard lock(deviceMutex_);
        closeLocked();
    }
    if (audioReady_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioRenderSdl::addSource(AudioOutputSource* source)
{
    std::lock_guard lock(sourcesMutex_);
    sources_.push_back(source);
}

void AudioRenderSdl::removeSource(AudioOutputSource* source)
{
    {
        std::lock_guard lock(sourcesMutex_);
        sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
        if (!sources_.empty())
            return;
    }
    // Closing joins SDL's audio thread, which may be waiting for the sources
    // mutex inside the pull callback: the device is closed with that mutex free.
    std::lock_guard device(deviceMutex_);
    {
        std::lock_guard lock(sourcesMutex_);
        if (!sources_.empty())
            return;  // a new source registered meanwhile and keeps the device
    }
    closeLocked();
}

void AudioRenderSdl::closeLocked()
{
    if (!device_)
        return;
    SDL_PauseAudio(1);
    pauseState_ = kPaused;
    SDL_CloseAudio();
    opened_ = false;
    device_ = 0;
}

int AudioRenderSdl::open(int32_t sampleRate, int32_t channels)
{
    std::lock_guard lock(deviceMutex_);
    if (opened_)
        return 0;
    // No player plays now: a sound device that came since the last silent run is used.
    if (silent_)
        useDriver(nullptr);
    if (openDevice(sampleRate, channels) == 0)
        return 0;
    engineLog(4, "%s SDL_OpenAudio FAILED , %s \n", kTag, audioReady_ ? SDL_GetError() : "no audio subsystem");
    // Without a sound device the players still need an output that takes their
    // sound at its own pace, or their clocks and pictures stop: SDL's dummy
    // driver runs the same pull callback on the wall clock.
    useDriver(kSilentDriver);
    if (openDevice(sampleRate, channels) < 0) {
        engineLog(4, "%s the silent output cannot open either, %s \n", kTag,
                  audioReady_ ? SDL_GetError() : "no audio subsystem");
        return -1;
    }
    engineLog(3, "%s no audio device: playing without sound, on the wall clock \n", kTag);
    return 0;
}

int AudioRenderSdl::openDevice(int32_t sampleRate, int32_t channels)
{
    if (!audioReady_)
        return -1;
    spec_ = SDL_AudioSpec{};
    spec_.freq = sampleRate;
    spec_.format = AUDIO_S16SYS;
    spec_.channels = static_cast<Uint8>(channels);
    spec_.silence = 0;
    spec_.samples = 1024;
    spec_.callback = &AudioRenderSdl::pull;
    spec_.userdata = this;
    if (SDL_OpenAudio(&spec_, nullptr) < 0)
        return -1;
    device_ = kLegacyDevice;
    opened_ = true;
    pauseState_ = kPaused;
    return 0;
}

int AudioRenderSdl::pauseAll()
{
    std::lock_guard lock(deviceMutex_);
    if (device_ && pauseState_ != kPaused) {
        SDL_PauseAudio(1);
        pauseState_ = kPaused;
    }
    return 0;
}

void AudioRenderSdl::resume()
{
    std::lock_guard lock(deviceMutex_);
    if (device_ && pauseState_ == kPaused) {
        SDL_PauseAudio(0);
        pauseState_ = kPlaying;
    }
}

bool AudioRenderSdl::isOpen()
{
    std::lock_guard lock(deviceMutex_);
    return opened_;
}

bool AudioRenderSdl::isPaused()
{
    std::lock_guard lock(deviceMutex_);
    return device_ && pauseState_ == kPaused;
}

uint32_t AudioRenderSdl::queuedBytes()
{
    std::lock_guard lock(deviceMutex_);
    return device_ ? SDL_GetQueuedAudioSize(device_) : 0;
}

void AudioRenderSdl::pull(void* self, Uint8* stream, int length)
{
    static_cast<AudioRenderSdl*>(self)->mixInto(stream, length);
}

void AudioRenderSdl::mixInto(Uint8* stream, int length)
{
    std::lock_guard lock(sourcesMutex_);
    std::memset(stream, 0, static_cast<size_t>(length));
    if (scratch_.size() < static_cast<size_t>(length))
        scratch_.resize(static_cast<size_t>(length));
    for (AudioOutputSource* source : sources_) {
        float volume = 1.0f;
        if (source->take(scratch_.data(), length, volume))
            mixPcm(reinterpret_cast<int16_t*>(stream), reinterpret_cast<const int16_t*>(scratch_.data()),
                   static_cast<size_t>(length) / 2, volume);
    }
}

}  // namespace vel
