// The live reader's life, open attempts, time limits and reconnects.
#include "live/ffmpeg_wrap.h"

#include "audio/audio_manager.h"
#include "ffmpeg/ffmpeg_error.h"
#include "foundation/engine_log.h"
#include "player/velplayer.h"
#include "port/os_thread.h"
#include "port/tick_clock.h"
#include "video/video_manager.h"

#include <cstring>
#include <new>

namespace vel {
namespace {

// Runs a live input on its own thread: run opens the address, lets readInput work through it, and
// afterRead then chooses between idling and reconnecting. start and close exclude each other
// through readerLock_, and close joins the thread before it clears player_, so run can keep a
// plain reference to the player. Blocking FFmpeg calls are ended through interrupt, which looks at
// the deadline, the abort flag and player_. A failed or broken input is closed and a new context
// allocated for the next attempt.
constexpr const char* kTag = "[FfmpegWrap]";

bool startsWith(const std::string& text, const char* prefix)
{
    // compare cuts the range at the end of the text, so a text shorter than the prefix does not
    // match.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

std::unique_ptr<FfmpegWrap> FfmpegWrap::create(Velplayer& player, const char* url)
{
    if (!url) {
        engineLog(4, "%s no address to open\n", kTag);
        return nullptr;
    }
    const size_t length = std::strlen(url);
    // The capacity includes the terminating zero: 2047 characters pass, 2048 are refused.
    if (length >= kUrlCapacity) {
        // A cut address would open something else than what was asked for.
        engineLog(4, "%s address of %zu characters refused, at most %zu fit\n", kTag, length, kUrlCapacity - 1);
        return nullptr;
    }
    return std::unique_ptr<FfmpegWrap>(new (std::nothrow) FfmpegWrap(player, std::string(url, length)));
}

FfmpegWrap::FfmpegWrap(Velplayer& player, std::string url) : url_(std::move(url)), player_(&player) {}

FfmpegWrap::~FfmpegWrap()
{
    // The thread must have ended before input_ is freed below. After an earlier close this call
    // finds player_ null and returns at once.
    close();
    if (networkStarted_)
        avformat_network_deinit();
    avformat_close_input(&input_);
}

bool FfmpegWrap::start()
{
    std::lock_guard lock(readerLock_);
    if (!networkStarted_) {
        avformat_network_init();
        networkStarted_ = true;
    }
    // close clears player_, so a closed reader cannot be started again.
    if (!player_.load(std::memory_order_acquire)) {
        engineLog(3, "%s agent is nil \n", kTag);
        return false;
    }
    if (started_.load(std::memory_order_acquire)) {
        engineLog(4, "%s m_fmtCtx invalid\n", kTag);
        return false;
    }
    // Allocated before the thread exists, so run begins with a context; from then on input_
    // belongs to the reader's thread until the join.
    if (!allocInput()) {
        engineLog(4, "%s avformat_alloc_context fail\n", kTag);
        return false;
    }
    // Owned by this reader; joined by close().
    if (!comn::Thread::start())
        return false;
    started_.store(true, std::memory_order_release);
    return true;
}

void FfmpegWrap::close()
{
    std::lock_guard lock(readerLock_);
    Velplayer* player = player_.load(std::memory_order_acquire);
    if (!player)
        return;
    engineLog(2, "%s closeFile\n", kTag);
    if (started_.load(std::memory_order_acquire)) {
        // The abort flag goes up before the join: interrupt then returns 1 and a blocked open or
        // read gives up, instead of holding the join until its deadline.
        abort_.store(true, std::memory_order_release);
        comn::Thread::stop();
        engineLog(2, "%s Delete vod FfmpegWrap\n", kTag);
    } else {
        engineLog(2, "%s closeFile with out stop ffmpeg !!!\n", kTag);
        requestStop();
    }
    // The audio path must not reach the stream description once it is freed.
    player->audio().unlinkDemuxer(audioStream_.context());
    // Cleared last, since run uses the player without a null check. From here on interrupt returns
    // 1 and a second close does nothing.
    player_.store(nullptr, std::memory_order_release);
}

void FfmpegWrap::setDecryptKey(const char* key, int32_t keyType)
{
    // The key is read by inputOptions, so a change takes effect at the next open attempt. A null
    // key is stored as an empty one, which adds no option.
    std::lock_guard lock(keyMutex_);
    key_ = key ? key : "";
    keyType_ = keyType;
}

bool FfmpegWrap::allocInput()
{
    input_ = avformat_alloc_context();
    if (!input_)
        return false;
    // The callback belongs to the context, so each newly allocated one needs it before it is
    // opened.
    input_->interrupt_callback = {&FfmpegWrap::interrupt, this};
    return true;
}

// FFmpeg calls this while it blocks; a nonzero return makes it abandon the operation. The open
// time-out counts only during the first attempts, while the deadline and the abort flag apply to
// every call.
int FfmpegWrap::interrupt(void* opaque)
{
    auto* self = static_cast<FfmpegWrap*>(opaque);
    Velplayer* player = self->player_.load(std::memory_order_acquire);
    if (!player)
        return 1;
    const int32_t openTimeout = player->settings().openTimeout;
    if (self->openTimeoutApplies(openTimeout) && self->deadline_.passedAfter(static_cast<uint32_t>(openTimeout))) {
        engineLog(2, "%s ffmpeg can abort \n", kTag);
        return 1;
    }
    if (self->deadline_.passed()) {
        engineLog(3, player->appFlag() ? "%s pellin av_net_callback exit current = %u pCurrent = %u \n"
                                       : "%s av_net_callback exit current = %u pCurrent = %u \n",
                  kTag, tickMs(), self->deadline_.base());
        return 1;
    }
    if (self->abort_.load(std::memory_order_acquire)) {
        engineLog(2, "%s av_net_callback exit abort read \n", kTag);
        return 1;
    }
    return 0;
}

int FfmpegWrap::run()
{
    // Set until close() has joined this thread.
    Velplayer& player = *player_.load(std::memory_order_acquire);
    while (!stopRequested()) {
        // idle_ is set once the stream has ended and is not cleared again: the thread only waits
        // for the stop, and input_ stays open until the destructor.
        if (idle_) {
            sleepMs(15);
            continue;
        }
        if (!input_ && !allocInput()) {
            sleepMs(100);
            continue;
        }
        const uint32_t attemptStart = tickMs();
        const bool quickOpen = openTimeoutApplies(player.settings().openTimeout) && player.groupId() == 0;
        // Every attempt has its deadline: the idle limit, counted from now for the
        // quick first attempts, else from one idle limit later (the open attempt limit).
        const uint32_t limit = ffx::idleLimitMs();
        deadline_.start(limit, quickOpen ? 0 : ffx::openAttemptLimitMs() - limit);
        ffx::installFfmpegLogSink();
        applyFastProbe(player);
        if (openInput(player)) {
            opened_ = true;
            // Three is where openTimeoutApplies turns false, so after one successful open the
            // later attempts get the longer limit and are paced.
            attempts_.store(3, std::memory_order_release);
            player.rearmEndOfStream();
            const int result = readInput(player);
            engineLog(2, "%s do_run ret %d\n", kTag, result);
            afterRead(player, result);
        }
        paceAttempts(player, attemptStart);
        if (!idle_) {
            // input_ may already be null after a failed open or a reconnect, which
            // avformat_close_input accepts. If the allocation fails, the top of the loop tries
            // again.
            avformat_close_input(&input_);
            allocInput();
        }
    }
    engineLog(2, "%s ffmpeg thread exit \n", kTag);
    return 0;
}

void FfmpegWrap::applyFastProbe(Velplayer& player)
{
    const PlayerSettings settings = player.settings();
    if (!settings.fastProbe)
        return;
    input_->fps_probe_size = 1;
    // The setting is in milliseconds and FFmpeg wants microseconds: 500 becomes 500000. Values
    // outside 1 to 19999 leave FFmpeg's own default.
    if (settings.maxAnalyzeDuration >= 1 && settings.maxAnalyzeDuration <= 19999)
        input_->max_analyze_duration = static_cast<int64_t>(settings.maxAnalyzeDuration) * 1000;
    if (player.groupId() != 0)
        input_->probesize = 409600;
    // Later assignments win: an audio-only player in a group ends with 4321, not 409600.
    if (player.streamType() == kStreamAudioOnly)
        input_->probesize = 4321;
    if (player.streamType() == kStreamVideoOnly)
        input_->probesize = 1234;
    engineLog(2, "%s velplayer setting is skip full streaminfo detect!! \n", kTag);
}

AVDictionary* FfmpegWrap::inputOptions(Velplayer& player)
{
    // av_dict_set copies keys and values, so the temporary strings may go at once. The caller owns
    // the dictionary and must free it.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "report_sid", player.sid().c_str(), 0);
    av_dict_set(&options, "report_url", url_.c_str(), 0);
    av_dict_set(&options, "use_private_jitter", "1", 0);
    {
        std::lock_guard lock(keyMutex_);
        if (keyType_ == 1 && !key_.empty())
            av_dict_set(&options, "decryption_key_Tarn", key_.c_str(), 0);
        else if (keyType_ == 2 && !key_.empty())
            av_dict_set(&options, "decryption_key_vossel", key_.c_str(), 0);
    }
    // Value 1 demands TCP and 2 tries it first; 0, which openInput sets after a failed try, adds
    // neither option.
    const int32_t transport = player.transport();
    if (transport == 1)
        av_dict_set(&options, "rtsp_transport", "tcp", 0);
    else if (transport == 2)
        av_dict_set(&options, "rtsp_flags", "prefer_tcp", 0);
    if (player.settings().useIpv4)
        av_dict_set(&options, "use_ipv4", "1", 0);
    // Our FFmpeg layer takes its own options out and adds the TLS checks.
    extras_.takeOptions(&options);
    return options;
}

bool FfmpegWrap::openInput(Velplayer& player)
{
    AVDictionary* options = inputOptions(player);
    extras_.attach(input_, ffx::kLiveProtocols);
    const int result = avformat_open_input(&input_, url_.c_str(), nullptr, &options);
    // avformat_open_input leaves the options it did not use in the dictionary, so it is freed on
    // success and failure alike.
    av_dict_free(&options);
    engineLog(3, "%s flv url=%s \n", kTag, ffx::addressForLog(url_.c_str()).c_str());
    const int32_t attempts = attempts_.load(std::memory_order_relaxed);
    // Counted after the open: the first three attempts run with 0, 1 and 2, and the fourth no
    // longer has the open time-out. Only the reader's thread writes the counter, so a load and a
    // store suffice; the cap keeps it from overflowing.
    if (attempts < 1000000)
        attempts_.store(attempts + 1, std::memory_order_release);
    if (result >= 0)
        return true;
    engineLog(4, "%s avformat_open_input %s\n", kTag, ffmpegErrorText(result).c_str());
    // Nothing listens at an address that never opened: the host hears of it
    // once, while the reader keeps trying as after any other failure.
    if (result == AVERROR(ECONNREFUSED) && !opened_ && !refusalReported_) {
        refusalReported_ = true;
        player.notify(VEL_MSG_RECORDED_OPEN_FAILED, result, result);
    }
    // A failed open has freed the context already; closing what is left is harmless.
    engineLog(2, "%s avformat_close_input \n", kTag);
    avformat_close_input(&input_);
    const int32_t transport = player.transport();
    if ((transport == 1 || transport == 2) && result == AVERROR_INVALIDDATA && startsWith(url_, "rtsp://")) {
        // The change stays with the player, so the next attempt goes without the TCP options.
        player.setTransport(0);
        engineLog(3, "%s rstp open failed , try connect by udp, flv url=%s \n", kTag,
                  ffx::addressForLog(url_.c_str()).c_str());
    }
    return false;
}

void FfmpegWrap::afterRead(Velplayer& player, int result)
{
    // Looked at before anything closes input_, and before appFlag, so a finished playlist idles
    // even when appFlag is set. Other results reconnect, except an end of file without appFlag.
    if (ffx::endedLivePlaylist(input_, result)) {
        engineLog(2, "%s live m3u8 finished \n", kTag);
        player.video().setStreamEnded(true);
        player.audio().setStreamEnded(true);
        idle_ = true;
        return;
    }
    if (!player.appFlag() && result == AVERROR_EOF) {
        // The end is reported once what was read has played out.
        engineLog(2, "%s receive eof msg \n", kTag);
        player.video().setStreamEnded(true);
        player.audio().setStreamEnded(true);
        idle_ = true;
        return;
    }
    if (player.appFlag())
        engineLog(2, "%s retry FfmpegWrap \n", kTag);
    reconnect(player);
}

void FfmpegWrap::reconnect(Velplayer& player)
{
    AudioManager& audio = player.audio();
    audio.setReconnecting(true);
    engineLog(2, "%s set reconnect start \n", "[AudioManager]");
    // With the queue emptied first, the loop below waits only for sound already in the output.
    // That wait has no time limit, so a stop, a video-only player or sound turned off must end it.
    audio.queue().clear();
    while (!stopRequested() && audio.output().bufferedBytes() > 0) {
        if (player.streamType() == kStreamVideoOnly || !audio.soundIsOn()) {
            engineLog(2, "%s video is only ,audio must be idle", kTag);
            break;
        }
        sleepMs(15);
    }
    engineLog(2, "%s audio render cleared \n", kTag);
    // audioIndex_ refers to input_'s streams, so the codec is looked up before the input is
    // closed.
    if (audioIndex_ >= 0 && input_ && static_cast<unsigned>(audioIndex_) < input_->nb_streams &&
        input_->streams[audioIndex_]->codecpar->codec_id == AV_CODEC_ID_AAC) {
        audio.closeDecoder();
        engineLog(2, "%s aac decoder close out decoder \n", "[AudioDecode]");
    }
    // Unlinking comes before the free, because the audio thread may be reading the description.
    audio.unlinkDemuxer(audioStream_.context());
    audioStream_.clear();
    avformat_close_input(&input_);
    if (!stopRequested()) {
        player.video().flushDecoder();
        audio.queue().clear();
        audio.resetFirstAudio();
        player.sync().setAudioClock(0);
        player.clearGroupTimestamps();
        engineLog(2, "%s set reconnect finish \n", kTag);
    }
    audio.setReconnecting(false);
}

void FfmpegWrap::paceAttempts(Velplayer& player, uint32_t attemptStart)
{
    // An attempt that took 100 ms or more is followed at once. One that failed after 30 ms waits,
    // in steps of 20 ms, until just over 2000 ms have passed since its start.
    if (idle_ || tickDiff(attemptStart, tickMs()) >= 100)
        return;
    // Attempts that fail fast are spaced, except the quick first ones of an open time-out.
    while (!stopRequested() && tickDiff(attemptStart, tickMs()) <= 2000 &&
           !openTimeoutApplies(player.settings().openTimeout))
        sleepMs(20);
}

}  // namespace vel
