// The audio path of a player.
#include "audio/audio_manager.h"

#include "audio/audio_render_sdl.h"
#include "audio/av_sync_manager.h"
#include "foundation/engine_log.h"
#include "player/velplayer.h"
#include "port/os_thread.h"
#include "port/tick_clock.h"
#include "registry/group_table.h"

#include <algorithm>
#include <cmath>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace vel {
namespace {

constexpr const char* kTag = "[AudioManager]";
// Capacity of the buffer that takes the stretched PCM; playOnePacket() allocates it at the first
// block played at another speed.
constexpr int64_t kCatchUpBufferBytes = 1048576;

// A payload needs its size rounded to 4 plus a block header inside an arena
// that has its own header: anything larger can never be queued.
bool fitsArena(int32_t size, int64_t arenaBytes)
{
    // Rounds up to the next multiple of 4, so 1001 becomes 1004 and 1004 stays as it is. The sum
    // is done in 64 bits, so a size near the int32_t limit cannot overflow. The next line counts
    // two headers, the arena's own and the block's.
    const int64_t rounded = (int64_t{size} + 3) & ~int64_t{3};
    return rounded + 2 * MemArena::kHeaderSize <= arenaBytes;
}

}  // namespace

// A null player is accepted: the tap and the message target then get no callback gate, and the
// methods test player_ before using it. Only the arena's size is set here; start() creates the
// arena.
AudioManager::AudioManager(Velplayer* player, AvSyncManager* sync)
    : player_(player),
      sync_(sync),
      tap_(player ? &player->callbackGate() : nullptr),
      messages_(player ? &player->callbackGate() : nullptr)
{
    queue_.setArenaSize(kArenaBytes);
}

AudioManager::~AudioManager()
{
    // The audio thread uses the members and the run() of this class, so it has to be joined before
    // any of them is destroyed.
    stop();
}

bool AudioManager::liveKind() const
{
    // Without a player the path counts as not live, so run() neither opens the output nor
    // announces a first buffering.
    return player_ && player_->liveKind();
}

bool AudioManager::videoOnly() const
{
    return player_ && player_->streamType() == kStreamVideoOnly;
}

void AudioManager::notify(int64_t code, int64_t a1, int64_t a2)
{
    messages_.send(code, a1, a2);
}

bool AudioManager::hasMessageTarget()
{
    return messages_.isSet();
}

void AudioManager::queueBufferingReport(int64_t code, bool withPlayerHook)
{
    bufferingReports_.push({code, withPlayerHook});
}

void AudioManager::deliverBufferingReports()
{
    bufferingReports_.drain([this](const BufferingReport& report) {
        // player_ needs no null test here, because both places that queue a start with the hook
        // set it only when a player exists. The player's hook runs before the host hears of the
        // start.
        if (report.withPlayerHook && report.code == VEL_MSG_BUFFERING_START)
            player_->bufferingStarted();
        notify(report.code, 0, 0);
    });
}

void AudioManager::setMessageTarget(VelMsgCallback callback, int64_t handle, int64_t user)
{
    messages_.set(callback, handle, user);
}

bool AudioManager::start()
{
    // A second call on a running path changes nothing: the queue, the flags and the first-audio
    // marks stay as they are.
    if (isRunning()) {
        engineLog(2, "%s AudioManager init ok\n", kTag);
        return true;
    }
    if (!queue_.createArena()) {
        engineLog(4, "%s AudioManager init queue fail\n", kTag);
        return false;
    }
    // All state of the previous run is cleared before the thread starts, so run() never sees an
    // old flag. The sound switch and the playback rate are not part of this and keep their last
    // values.
    queue_.clear();
    buffered_ = false;
    paramsKnown_ = false;
    ready_ = false;
    outputFailed_ = false;
    demuxer_ = nullptr;
    inputDescription_.reset();
    firstBufferingPending_ = true;
    variantOnePending_ = true;
    firstDecoded_ = false;
    firstClockWallMs_ = 0;
    // -1 stands for no anchor, which makes dropSilently() take a new one from its first packet.
    silentAnchorWallMs_ = -1;
    wakeEvent_.reset();
    // Owned and joined by this manager's stop().
    if (!comn::Thread::start())
        return false;
    engineLog(2, "%s AudioManager init ok\n", kTag);
    return true;
}

void AudioManager::stop()
{
    // The switch stays off through a later start(), which does not touch it, so soundOn() has to
    // be called again before anything is heard.
    soundOff();
    if (isRunning()) {
        comn::Thread::stop();
        // Cleared only after the join, when the audio thread can no longer be popping packets.
        queue_.clear();
        inputDescription_.reset();
    }
    // The exchange lets one call per opening release the decoder, so a repeated stop(), such as
    // the destructor's, skips this step.
    if (outputOpen_.exchange(false)) {
        ready_ = false;
        decoder_.release();
    }
    engineLog(2, "%s AudioManager uninit ok\n", kTag);
}

// Stores the format, then opens the output here for a recorded stream or leaves that to run() for
// a live one. Returns -1 without a player, 0 for a live stream, and otherwise the result of
// openOutput(), where 1 means that no device could be opened.
int AudioManager::setAudioParams(int32_t sampleRate, int32_t channels, AVCodecID codecId,
                                 const AudioInputDescription* input, AVFormatContext* demuxer)
{
    if (!player_)
        return -1;
    int result = 0;
    {
        std::lock_guard lock(openLock_);
        sampleRate_ = sampleRate;
        channels_ = channels;
        codecId_ = codecId;
        demuxer_ = demuxer;
        const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codecId);
        player_->setAudioInfo(sampleRate, channels, descriptor ? descriptor->name : nullptr);
        // A null input leaves the description from an earlier call in place; start() and stop()
        // are what clear it.
        if (input) {
            inputDescription_ = *input;
            engineLog(2, "%s ARD Had audio ext info \n", kTag);
        }
    }
    // Cleared before the format is announced: the audio thread may open the
    // output as soon as it sees the format, and must not find that undone.
    ready_ = false;
    if (!player_->liveKind())
        result = openOutput();
    // Set after all the fields it announces, since run() opens the output from them once it sees
    // this flag.
    paramsKnown_ = true;
    return result;
}

void AudioManager::setStreamEnded(bool ended)
{
    bool endedBuffering = false;
    {
        std::lock_guard lock(bufferingMutex_);
        // Stored under the mutex because updateClock() reads it under the same one: a queue that
        // runs dry after this point announces no new buffering.
        streamEnded_.store(ended, std::memory_order_release);
        // A first buffering that is still pending has not been announced, so there is no start for
        // an end report to match.
        if (ended && !buffered_ && !firstBufferingPending_) {
            engineLog(2, "%s input ended, buffering ends \n", kTag);
            buffered_ = true;
            if (player_)
                player_->setBuffering(false);
            queueBufferingReport(VEL_MSG_BUFFERING_END, false);
            endedBuffering = true;
        }
    }
    if (endedBuffering)
        deliverBufferingReports();
}

void AudioManager::unlinkDemuxer(const AVFormatContext* demuxer)
{
    // openOutput() hands demuxer_ to the decoder under this lock, so the call waits for an opening
    // in progress before it forgets the pointer.
    std::lock_guard lock(openLock_);
    // The comparison keeps a reader that is going away from clearing a demuxer that was set after
    // its own.
    if (demuxer_ == demuxer)
        demuxer_ = nullptr;
}

void AudioManager::resetFirstAudio()
{
    // Zero means not set: the next clock update that carries a pts records both marks again.
    firstClockWallMs_.store(0, std::memory_order_release);
    firstClockPts_.store(0, std::memory_order_release);
}

// Opens the device, trying twice, and then the decoder, all under openLock_ so that the format
// cannot change halfway. It runs on the caller's thread for a recorded stream and on the audio
// thread for a live one.
int AudioManager::openOutput()
{
    std::lock_guard lock(openLock_);
    // Makes the next cache check use its first rule again, the one that can count packets.
    if (player_ && player_->appFlag())
        variantOnePending_ = true;
    // The output and the decoder both get at most two channels: a stream with 6 is opened with 2,
    // a mono stream with 1.
    const int32_t channels = std::min(channels_, 2);
    if (output_.open(sampleRate_, channels) < 0) {
        engineLog(3, "%s BwAudioCreate retry \n", kTag);
        if (output_.open(sampleRate_, channels) < 0) {
            engineLog(4, "%s AudioManager BwAudioCreateSL  fail\n", kTag);
            // Without a device the path still takes packets and keeps the clock.
            outputFailed_ = true;
            return 1;
        }
    }
    AudioRenderSdl::instance()->resume();
    const int decoderResult = decoder_.init(sampleRate_, channels, codecId_,
                                            inputDescription_ ? &*inputDescription_ : nullptr, demuxer_);
    // The rate may have been chosen before this decoder was set up, so the remembered value is
    // applied again.
    decoder_.setPlaybackRate(rate_.load());
    engineLog(2, "%s initARD \n", kTag);
    outputOpen_ = true;
    // Set last, because the audio thread starts to decode and push PCM as soon as it sees this
    // flag.
    ready_ = true;
    return decoderResult;
}

int AudioManager::pushPacket(const MediaPacket& packet)
{
    engineLog(0, "%s push audio packet pts = %lld size = %d \n", kTag, static_cast<long long>(packet.pts),
              packet.size);
    if (!fitsArena(packet.size, queue_.arenaSize())) {
        // Waiting for room would block the reader for good.
        engineLog(3, "%s audio packet of %d bytes is larger than the queue, dropped \n", kTag, packet.size);
        return -1;
    }
    // A full arena is tried again every 10 ms until the audio thread has freed some room. The loop
    // gives up when that thread is stopping or not running or the player is closed, as nothing
    // would make room then.
    while (!queue_.push(packet)) {
        if (!isRunning() || stopRequested() || (player_ && player_->closed()))
            return -1;
        sleepMs(10);
    }
    // Runs after the push, so the range and the count it looks at take in this packet.
    cacheCheck(packet);
    return 1;
}

int64_t AudioManager::cachedSpan()
{
    return queue_.span();
}

int64_t AudioManager::queuedPackets()
{
    return queue_.count();
}

void AudioManager::cacheCheck(const MediaPacket& packet)
{
    // Quick way out without the lock for the usual case of a path that is already playing.
    if (buffered_)
        return;
    {
        std::lock_guard lock(bufferingMutex_);
        if (!cacheCheckLocked(packet))
            return;
    }
    deliverBufferingReports();
}

bool AudioManager::cacheCheckLocked(const MediaPacket& packet)
{
    // Read again under the lock: the audio thread may have just run dry.
    if (buffered_)
        return false;
    if (player_ && !player_->bufferingLogic()) {
        // The audio thread ends buffering silently when the logic is off; a
        // packet pushed before it looks must not report it either.
        if (firstBufferingPending_)
            buffered_ = true;
        return false;
    }
    int64_t oldest = 0;
    int64_t newest = 0;
    // The audio thread may have emptied the queue since the push; with no range there is nothing
    // to measure.
    if (!queue_.ptsRange(oldest, newest))
        return false;
    const PlayerSettings settings = player_ ? player_->settings() : defaultPlayerSettings();
    const int32_t target = sync_ ? sync_->cacheTarget() : 300;
    bool startRule = false;
    // With pacing on, a young player or one that has not finished its first buffering starts on
    // whatever is queued. A player created 1200 ms ago passes, since 1200 is below 3000.
    if (player_ && (player_->playMode() & kPlayModePacing))
        startRule = wallClockMs() - player_->creationTimeMs() < 3000 || !player_->firstBufferingDone();

    bool enough = false;
    if (variantOnePending_) {
        const int64_t count = queue_.count();
        // In this mode minCacheTime is compared with the number of queued packets, not with a
        // time.
        if (settings.cacheByPacketCount && (count >= settings.minCacheTime || startRule)) {
            enough = true;
            engineLog(2, "%s Audio cache enough v2 cached = %d \n", kTag, static_cast<int>(count));
        } else if (!settings.cacheByPacketCount && (packet.pts >= oldest + target || startRule)) {
            enough = true;
            engineLog(2, "%s Audio cache enough cached = %lld \n", kTag, static_cast<long long>(packet.pts - oldest));
        }
        if (enough)
            variantOnePending_ = false;
    } else if (packet.pts >= oldest + target || startRule) {
        enough = true;
        engineLog(2, "%s Audio cache enough v3 cached = %lld size = %d \n", kTag,
                  static_cast<long long>(newest - oldest), static_cast<int>(queue_.count()));
    }
    if (!enough)
        return false;
    buffered_ = true;
    // Data that was enough before the audio thread first looked ends the
    // first buffering too: a start reported after this end would leave the
    // player buffering while the audio plays.
    firstBufferingPending_ = false;
    // These player calls run with bufferingMutex_ held, and that mutex is not recursive, so they
    // must not lead back into a method here that locks it. The host's message waits until
    // cacheCheck() has let go of the lock.
    if (player_) {
        player_->setBuffering(false);
        if (player_->liveKind())
            player_->bufferingEnded();
    }
    queueBufferingReport(VEL_MSG_BUFFERING_END, false);
    return true;
}

int AudioManager::soundOn()
{
    std::lock_guard lock(soundLock_);
    soundOn_ = true;
    engineLog(2, "%s user set avsync mode to audio.\n", kTag);
    return soundOn_ ? 0 : VEL_ERR_UNKNOWN_HANDLE;
}

void AudioManager::soundOff()
{
    std::lock_guard lock(soundLock_);
    // Playback does not stop: run() moves to dropSilently(), which goes on releasing packets in
    // time and moving the clock.
    soundOn_ = false;
    engineLog(2, "%s user set avsync mode to video.\n", kTag);
}

void AudioManager::setPlaybackRate(float rate)
{
    // Kept besides the decoder's copy, because the late-drop window, the silent path's pace and
    // the heard lag are computed from it.
    rate_ = rate;
    decoder_.setPlaybackRate(rate);
}

void AudioManager::setTap(VelAudioSourceCallback callback, int64_t user, int64_t startValueMs, void* buffer,
                          int32_t bufferLength)
{
    tap_.install(callback, user, startValueMs, buffer, bufferLength);
}

// Each turn settles the preview and buffering-logic cases, opens a live output if one is due, and
// then handles one packet or waits up to 20 ms for wake().
int AudioManager::run()
{
    uint32_t lastMarkTick = tickMs();
    while (!stopRequested()) {
        if (tickDiff(lastMarkTick, tickMs()) >= 2000) {
            lastMarkTick = tickMs();
            engineLog(1, "%s audio queue %lld packets span %lld \n", kTag, static_cast<long long>(queue_.count()),
                      static_cast<long long>(queue_.span()));
        }
        if (player_) {
            if (player_->previewDurationMs() > 0) {
                // Audio is ignored while a preview plays.
                wakeEvent_.wait(30);
                wakeEvent_.reset();
                continue;
            }
            if (!player_->bufferingLogic()) {
                bool ended = false;
                {
                    std::lock_guard lock(bufferingMutex_);
                    // The end is reported only if a first buffering is no longer pending;
                    // otherwise the path just becomes buffered without a message.
                    if (!buffered_ && !firstBufferingPending_) {
                        engineLog(2, "%s send stop buffering msg \n", kTag);
                        queueBufferingReport(VEL_MSG_BUFFERING_END, false);
                        ended = true;
                    }
                    buffered_ = true;
                }
                if (ended)
                    deliverBufferingReports();
            }
        }
        // The output opens as soon as the format is known, whether or not the
        // cache is full yet: a path that filled its cache first would otherwise
        // never open it.
        if (paramsKnown_ && !ready_ && !outputFailed_ && liveKind() && !videoOnly()) {
            engineLog(2, "%s init ARD start \n", kTag);
            openOutput();
            engineLog(2, "%s init ARD complete \n", kTag);
        }
        if (buffered_) {
            if (soundOn_ && ready_) {
                playOnePacket();
                continue;
            }
            // With sound on and an output that is neither ready nor failed, control falls through
            // to the wait below and the packets stay queued until the output opens.
            if (!soundOn_ || outputFailed_) {
                dropSilently();
                continue;
            }
        } else if (firstBufferingPending_ && liveKind() && !videoOnly()) {
            bool started = false;
            {
                std::lock_guard lock(bufferingMutex_);
                // The feeder may have ended the buffering since buffered_ was read.
                if (!buffered_ && firstBufferingPending_ && hasMessageTarget()) {
                    engineLog(2, "%s start first buffering \n", kTag);
                    firstBufferingPending_ = false;
                    player_->setBuffering(true);
                    queueBufferingReport(VEL_MSG_BUFFERING_START, true);
                    started = true;
                }
            }
            if (started)
                deliverBufferingReports();
        }
        wakeEvent_.wait(20);
        wakeEvent_.reset();
    }
    engineLog(2, "%s run exit \n", kTag);
    return 0;
}

// The caller must have freed current's payload already, as a match overwrites it. On false the
// queue has run empty and current still names the freed payload, so it must not be used.
bool AudioManager::dropUntil(int64_t minimumPts, MediaPacket& current, bool groupDrop)
{
    MediaPacket next;
    while (queue_.pop(next, 0)) {
        if (next.pts >= minimumPts) {
            current = next;
            return true;
        }
        if (groupDrop)
            engineLog(1, "%s together drop audio frame with timestamp %lld", kTag, static_cast<long long>(next.pts));
        else
            engineLog(1, "%s Release too old audio packet: %lld\n", kTag, static_cast<long long>(next.pts));
        queue_.freePayload(next.payload);
    }
    return false;
}

// Takes one packet through late dropping, the catch-up speed, decoding and the output, then moves
// the clock. True means that a block reached the output; on the other ways out the packet's
// payload has been freed as well.
bool AudioManager::playOnePacket()
{
    MediaPacket packet;
    if (!queue_.pop(packet, 50)) {
        // A null pts leaves the clock alone and only checks whether the path has run dry.
        updateClock(nullptr);
        return false;
    }
    const PlayerSettings settings = player_ ? player_->settings() : defaultPlayerSettings();
    GroupTable* group = player_ ? player_->groupTable() : nullptr;
    if (group) {
        const int64_t groupTs = player_->groupTimestamp(sync_ ? sync_->audioClock() : 0);
        // Catches up with the group only while more than 600 is still queued. For a packet at 5000
        // with the group at 5600, everything before 5400 is dropped and playback goes on from
        // there.
        if (packet.pts >= 0 && packet.pts < groupTs && queue_.span() > 600) {
            engineLog(1, "%s drop audio frame with timestamp %lld", kTag, static_cast<long long>(packet.pts));
            if (sync_)
                sync_->setAudioClock(packet.pts);
            const int64_t dropped = packet.pts;
            queue_.freePayload(packet.payload);
            if (!dropUntil(dropped + 400, packet, true))
                return false;
        }
    } else {
        // The mark is zero until the first clock update, so this window opens with the first audio
        // and lasts 2000 ms.
        const bool earlyWindow = firstClockWallMs_ != 0 && wallClockMs() - firstClockWallMs_ <= 2000;
        const bool releaseRule = (settings.startLateDrop && earlyWindow) ||
                                 (player_ && (player_->playMode() & kPlayModeLateDrop));
        int64_t oldest = 0;
        int64_t newest = 0;
        if (releaseRule && queue_.ptsRange(oldest, newest)) {
            // The window grows with the playback rate: a lateDropTime of 500 at rate 2.0 gives
            // 1000, so with the newest packet at 9000 those before 8000 are dropped.
            const auto window = static_cast<int64_t>(static_cast<float>(settings.lateDropTime) * rate_.load());
            if (packet.pts < newest - window) {
                engineLog(1, "%s Release too old audio packet: %lld\n", kTag, static_cast<long long>(packet.pts));
                queue_.freePayload(packet.payload);
                if (!dropUntil(newest - window, packet, false))
                    return false;
            }
        }
    }

    const bool catchUpAllowed = liveKind() && settings.speedUpEnabled;
    // While the group has no timestamp yet, the speed is left as it is, whatever the queue holds.
    const bool groupWithoutTs = group && player_->groupTimestamp(sync_ ? sync_->audioClock() : 0) == 0;
    if (catchUpAllowed && !groupWithoutTs) {
        int64_t oldest = 0;
        int64_t newest = 0;
        const int64_t span = queue_.ptsRange(oldest, newest) ? newest - oldest : 0;
        const int32_t channels = decoder_.outputChannels();
        // Two limits keep the speed from flipping back and forth. With a threshold of 2000 and a
        // maxCacheTime of 1000, a span of 2000 speeds up, 1500 keeps the current speed and 1000
        // returns to normal. The stretcher is configured only when the speed changes.
        if (span >= settings.speedUpThreshold && catchUpSpeed_ != settings.speedUpRate) {
            if (!catchUp_)
                catchUp_ = std::make_unique<TimeStretcher>();
            catchUp_->configure(sampleRate_, channels, settings.speedUpRate);
            catchUpSpeed_ = settings.speedUpRate;
            engineLog(2, "%s sound speed is %f \n", kTag, static_cast<double>(catchUpSpeed_));
        } else if (span <= settings.maxCacheTime && catchUpSpeed_ != 1.0f) {
            if (!catchUp_)
                catchUp_ = std::make_unique<TimeStretcher>();
            catchUp_->configure(sampleRate_, channels, 1.0f);
            catchUpSpeed_ = 1.0f;
            engineLog(2, "%s reset sound speed \n", kTag);
        }
    }

    std::unique_lock decodedLock(decodedMutex_);
    DecodedAudio decoded;
    const bool ok = decoder_.decode(packet, decoded);
    // Freed here for success and failure alike, as the packet is not decoded again.
    queue_.freePayload(packet.payload);
    if (!ok) {
        engineLog(1, "%s decode audio %lld fail\n", kTag, static_cast<long long>(packet.pts));
        // The clock still moves to the packet's pts, so data that cannot be decoded does not hold
        // it back.
        updateClock(&packet.pts);
        return false;
    }
    if (!firstDecoded_) {
        // Set before the lock is released, so the start message goes out once per start().
        firstDecoded_ = true;
        const bool withVideo = player_ && player_->hasQueuedVideo();
        engineLog(2, "%s audio start to play with video = %d \n", kTag, withVideo ? 1 : 0);
        // Without the lock: the host may close the player from this message.
        decodedLock.unlock();
        notify(VEL_MSG_AUDIO_START, withVideo ? 1 : 0, packet.pts);
        decodedLock.lock();
        // A reader that closed the decoder meanwhile took this PCM with it.
        if (!decoder_.isOpen())
            return false;
    }

    const int32_t channels = decoder_.outputChannels();
    const uint8_t* pcm = decoded.pcm;
    int32_t length = decoded.length;
    if (catchUpSpeed_ != 1.0f) {
        if (!catchUpAllowed || !catchUp_) {
            engineLog(1, "%s soundtouch buffer is null \n", kTag);
            return false;
        }
        if (!catchUpBuffer_)
            catchUpBuffer_.reset(new uint8_t[kCatchUpBufferBytes]);
        // Samples are 16 bits, so a stereo frame takes 4 bytes: 4096 bytes go in as 1024 frames,
        // and the output buffer has room for 262144.
        const auto frameBytes = static_cast<size_t>(2 * channels);
        const size_t frames = catchUp_->process(reinterpret_cast<const int16_t*>(decoded.pcm),
                                                static_cast<size_t>(decoded.length) / frameBytes,
                                                reinterpret_cast<int16_t*>(catchUpBuffer_.get()),
                                                kCatchUpBufferBytes / frameBytes);
        if (frames == 0) {
            engineLog(1, "%s soundtouch buffer is null \n", kTag);
            return false;
        }
        pcm = catchUpBuffer_.get();
        length = static_cast<int32_t>(frames * frameBytes);
        engineLog(0, "%s soundtouch get pcm len = %d \n", kTag, length);
    }
    const int64_t wanted = output_.pushPcm(pcm, length);
    // The block just handed over plays after what the output already held,
    // which covers the playback rate times its length of the stream.
    const auto heldBefore = static_cast<float>(output_.heldMs() - output_.durationMs(length));
    heardLagMs_.store(static_cast<int64_t>(heldBefore * rate_.load() * catchUpSpeed_), std::memory_order_release);
    updateClock(&decoded.pts);
    levelMeter_.add(pcm, length, channels);
    // The tap's copy goes out after the lock is released: the host may remove
    // its tap or call into the player from the callback.
    const PcmTap::Block tapped = tap_.take(pcm, length, decoder_.outputSampleRate(), channels);
    decodedLock.unlock();
    tap_.send(tapped);
    // The wait comes after decodedMutex_ is released, so a reader in closeDecoder() is not held up
    // by a full output.
    if (wanted <= 0)
        waitForRoom(wanted);
    return true;
}

void AudioManager::closeDecoder()
{
    std::lock_guard lock(decodedMutex_);
    // ready_ is not touched here; setAudioParams() clears it when the next format arrives.
    decoder_.release();
}

void AudioManager::dropSilently()
{
    MediaPacket packet;
    if (!queue_.pop(packet, 50)) {
        updateClock(nullptr);
        return;
    }
    // Nothing is played, but the packet is released at its own time so the
    // clock that paces the video moves as if it had been.
    const int64_t now = wallClockMs();
    // The lower limit keeps the division below from dividing by zero.
    const float rate = std::max(rate_.load(), 0.01f);
    // A new anchor is taken when there is none, when the pts goes back, or when it jumps over 1000
    // ms ahead of the elapsed time. With wall 10000 anchored to pts 5000 and rate 1, at wall 10500
    // a packet at 6500 is still paced and one at 6501 starts a new anchor.
    if (silentAnchorWallMs_ < 0 || packet.pts < silentAnchorPts_ ||
        static_cast<float>(packet.pts - silentAnchorPts_) > static_cast<float>(now - silentAnchorWallMs_) * rate + 1000.0f) {
        silentAnchorWallMs_ = now;
        silentAnchorPts_ = packet.pts;
    }
    for (;;) {
        // At rate 2 a packet 400 ms after the anchor is due 200 ms of wall time after it.
        const auto due = silentAnchorWallMs_ +
                         static_cast<int64_t>(static_cast<float>(packet.pts - silentAnchorPts_) / rate);
        const int64_t left = due - wallClockMs();
        // Sound that comes back with a ready output ends the wait early; this packet is still
        // released unheard, and the next one is played.
        if (left <= 0 || stopRequested() || (soundOn_ && ready_))
            break;
        wakeEvent_.wait(static_cast<uint32_t>(std::min<int64_t>(left, 20)));
        wakeEvent_.reset();
    }
    queue_.freePayload(packet.payload);
    // No block was handed to the output here, so nothing is left to lag behind the clock.
    heardLagMs_.store(0, std::memory_order_release);
    updateClock(&packet.pts);
}

void AudioManager::updateClock(const int64_t* pts)
{
    if (pts) {
        if (sync_)
            sync_->setAudioClock(*pts);
        if (firstClockWallMs_.load(std::memory_order_acquire) == 0) {
            // The pts is stored before the wall time, whose non-zero value marks the pair as set,
            // so a reader that sees the wall time also finds its pts.
            firstClockPts_.store(*pts, std::memory_order_release);
            firstClockWallMs_.store(wallClockMs(), std::memory_order_release);
        }
        GroupTable* group = player_ ? player_->groupTable() : nullptr;
        if (group && player_->previewDurationMs() == 0 && !group->raiseTimestamp(player_->groupId(), *pts))
            engineLog(3, "can not find the group %d to set ts \n", player_->groupId());
    }
    const bool bufferingLogic = !player_ || player_->bufferingLogic();
    // More than 50 ms still in the output will be heard, so an empty queue does not count as
    // running dry yet.
    if (!buffered_ || !bufferingLogic || output_.latencyMs() > 50)
        return;
    bool started = false;
    {
        // The empty queue and the state change are one step: a packet pushed
        // meanwhile has its cache check wait for it and then finds the path
        // buffering, instead of being skipped as already buffered.
        std::lock_guard lock(bufferingMutex_);
        if (queue_.count() != 0 || !buffered_)
            return;
        engineLog(2, "%s no more audio packets\n", kTag);
        // Grown before the path buffers, so a packet that ends this buffering
        // is measured against the longer cache.
        if (sync_)
            sync_->growCacheTarget();
        buffered_ = false;
        // buffered_ has changed in any case, so the next packet goes through the cache check. Only
        // the announcement is left out when the input has ended, the stream has no audio to wait
        // for, or nobody listens.
        if (hasMessageTarget() && !streamEnded_ && !videoOnly()) {
            if (player_)
                player_->setBuffering(true);
            // The player's hook is asked for on live streams only, matching the bufferingEnded()
            // call in cacheCheckLocked().
            queueBufferingReport(VEL_MSG_BUFFERING_START, player_ && player_->liveKind());
            started = true;
        }
    }
    if (started)
        deliverBufferingReports();
}

// Holds the audio thread after a block until the output asks for more data, which keeps it from
// decoding far ahead of the sound.
void AudioManager::waitForRoom(int64_t wanted)
{
    while (wanted <= 0 && !stopRequested()) {
        // Lets go when the output has to be opened again or the reader is reconnecting, so that
        // run() gets its turn; waiting here would keep it from opening the output.
        if (!ready_ || reconnecting_) {
            engineLog(2, "%s need reInit,break(init = %d,reconnecting = %d) \n", kTag, ready_ ? 1 : 0,
                      reconnecting_ ? 1 : 0);
            return;
        }
        wakeEvent_.wait(10);
        wakeEvent_.reset();
        if (output_.bufferedBytes() > AudioOutputSource::kBufferBytes)
            engineLog(3, "%s loss audio data \n", "AudioRenderSdl");
        // Limits this message to one a second, while the loop itself turns about every 10 ms.
        if (tickDiff(lastNoRoomLogTick_, tickMs()) >= 1000) {
            lastNoRoomLogTick_ = tickMs();
            engineLog(0, "%s audio render do not need audio data \n", "AudioRenderSdl");
        }
        wanted = output_.wantedBytes();
    }
}

}  // namespace vel
