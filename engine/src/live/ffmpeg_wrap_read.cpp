// The live reader's probe and read loop: streams found, packets handed to the player.
#include "live/ffmpeg_wrap.h"

#include "audio/audio_manager.h"
#include "ffmpeg/ffmpeg_error.h"
#include "foundation/engine_log.h"
#include "player/velplayer.h"
#include "port/os_thread.h"
#include "port/tick_clock.h"
#include "video/video_manager.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <cstring>

namespace vel {
namespace {

// Finds the streams of the opened input, sets up the player's audio and video paths, and hands
// packets on with their times in milliseconds. readInput clears what the previous input left,
// probes, configures the wanted streams and then reads until a stop, a lag or a final read error;
// afterRead acts on its result. A wanted stream missing after the probe is looked for again as
// packets arrive. Video goes through the start-code filter and begins at a key frame, while audio
// is passed on unchanged. All this runs on the reader's thread.
constexpr const char* kTag = "[FfmpegWrap]";

int64_t toMs(int64_t value, AVRational timeBase)
{
    // Without a usable time base the value passes unscaled, which avoids a division by zero. With
    // 1/90000, 90000 becomes 1000. AV_NOPTS_VALUE would be scaled like a number, so the helpers
    // below test for it first.
    if (timeBase.den == 0)
        return value;
    return av_rescale(value, static_cast<int64_t>(timeBase.num) * 1000, timeBase.den);
}

// Packets without a presentation time are shown at their decoding time.
int64_t presentationMs(const AVPacket* packet, AVRational timeBase)
{
    if (packet->pts != AV_NOPTS_VALUE)
        return toMs(packet->pts, timeBase);
    return packet->dts != AV_NOPTS_VALUE ? toMs(packet->dts, timeBase) : 0;
}

int64_t decodingMs(const AVPacket* packet, AVRational timeBase)
{
    // Falls back to the presentation time; with both times missing the result is 0.
    return packet->dts != AV_NOPTS_VALUE ? toMs(packet->dts, timeBase) : presentationMs(packet, timeBase);
}

}  // namespace

bool FfmpegWrap::wantsAudio(Velplayer& player) const
{
    return player.streamType() != kStreamVideoOnly;
}

bool FfmpegWrap::wantsVideo(Velplayer& player) const
{
    return player.streamType() != kStreamAudioOnly;
}

int FfmpegWrap::readInput(Velplayer& player)
{
    // The indexes belong to the previous input's streams and must not select packets of this one.
    // Sequence numbers restart at 0, and video waits for a key frame again.
    audioIndex_ = -1;
    videoIndex_ = -1;
    videoStarted_ = false;
    audioSequence_ = 0;
    videoSequence_ = 0;

    refreshDeadline();
    engineLog(2, "%s my_avformat_find_stream_info start\n", kTag);
    const int probed = my_avformat_find_stream_info(input_, nullptr);
    engineLog(2, "%s my_avformat_find_stream_info end\n", kTag);
    if (probed < 0) {
        engineLog(4, "%s avformat_find_stream_info fail ret=%d\n", kTag, probed);
        // 0 is not AVERROR_EOF, so a failed probe does not count as the end of the stream in
        // afterRead.
        return 0;
    }
    if (input_->iformat && input_->iformat->long_name &&
        std::strstr(input_->iformat->long_name, "Apple HTTP Live Streaming")) {
        // A playlist is read segment by segment: catching up and lag reconnects do not apply.
        PlayerSettings settings = player.settingsStore().get();
        settings.speedUpEnabled = 0;
        settings.lagReconnectEnabled = 0;
        settings.startLateDrop = 0;
        player.settingsStore().set(settings);
    }
    engineLog(2, "%s stream count: %d\n", kTag, static_cast<int>(input_->nb_streams));
    if (wantsAudio(player))
        configureAudio(player, av_find_best_stream(input_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0));
    if (wantsVideo(player)) {
        const int index = av_find_best_stream(input_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index >= 0 && player.rtsp()) {
            const AVCodecParameters* par = input_->streams[index]->codecpar;
            // Without a picture size the input is given up, so that a fresh open can probe it
            // again.
            if (par->width == 0 || par->height == 0) {
                engineLog(2, "%s [rtsp] retry for video codec info video_width=%d,video_height=%d\n", kTag,
                          par->width, par->height);
                return 0;
            }
        }
        configureVideo(player, index);
    }
    const int32_t streamType = player.streamType();
    if ((streamType == kStreamAudioOnly && audioIndex_ < 0) || (streamType == kStreamVideoOnly && videoIndex_ < 0)) {
        engineLog(4, "%s no specified stream \n", kTag);
        // Sent at most once per opened input. Reading goes on, since the stream may still turn up
        // in the loop.
        player.notify(VEL_MSG_NO_STREAM_OF_KIND, 0, 0);
    }

    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return -1;
    int result = 0;
    while (!stopRequested()) {
        // Renewed each round, so the limit covers a single read and not the whole stream.
        refreshDeadline();
        if (lagging(player)) {
            // Not an end of file either, so a lag leads to a reconnect.
            result = -1;
            break;
        }
        const int read = av_read_frame(input_, packet);
        if (read < 0) {
            engineLog(4, "%s av_read_frame fail: %s\n", kTag, ffmpegErrorText(read).c_str());
            // Only the end of the file or a finished or failed byte stream ends the loop here;
            // other read errors are tried again after 15 ms. pb can be null for demuxers that do
            // their own input, and then AVERROR_EOF alone counts.
            if (read == AVERROR_EOF || (input_->pb && (input_->pb->eof_reached || input_->pb->error))) {
                result = read;
                break;
            }
            sleepMs(15);
            continue;
        }
        // Done before the packet is handed on, so the packet that arrives with a newly found
        // stream is not dropped.
        const bool missingAudio = wantsAudio(player) && audioIndex_ < 0;
        const bool missingVideo = wantsVideo(player) && videoIndex_ < 0;
        if (missingAudio || missingVideo) {
            if (player.streamType() == kStreamBoth)
                engineLog(1, "%s retry init_stream audio = %d video = %d \n", kTag, audioIndex_, videoIndex_);
            if (missingAudio)
                configureAudio(player, av_find_best_stream(input_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0));
            if (missingVideo)
                configureVideo(player, av_find_best_stream(input_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0));
        }
        if (videoIndex_ >= 0 && packet->stream_index == videoIndex_)
            handVideo(player, packet);
        else if (audioIndex_ >= 0 && packet->stream_index == audioIndex_ && wantsAudio(player))
            handAudio(player, packet);
        else
            engineLog(1, "%s drop a packet stream_index = %d pts = %lld \n", kTag, packet->stream_index,
                      static_cast<long long>(packet->pts));
        // The packet is reused for the next read, so its reference must be released first, also
        // when it was dropped.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return result;
}

bool FfmpegWrap::configureAudio(Velplayer& player, int index)
{
    if (index < 0)
        return false;
    const AVStream* stream = input_->streams[index];
    const AVCodecParameters* par = stream->codecpar;
    // u.mask is valid only for the native channel order; other layouts are passed as 0, meaning no
    // mask.
    const uint64_t mask = par->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? par->ch_layout.u.mask : 0;
    engineLog(2, "%s audio codec_id:0x%x, sample rate: %d, channels: %d, fmt:%d, layout:%lld, timebase: %d %d\n",
              kTag, static_cast<unsigned>(par->codec_id), par->sample_rate, par->ch_layout.nb_channels, par->format,
              static_cast<long long>(mask), stream->time_base.num, stream->time_base.den);
    audioIndex_ = index;
    audioTimeBase_ = stream->time_base;
    // From bits to kilobytes per second: 128000 gives 16.
    player.setAudioBitrate(static_cast<int32_t>(par->bit_rate / 8000));
    AudioManager& audio = player.audio();
    // The old copy is unlinked before it is replaced.
    audio.unlinkDemuxer(audioStream_.context());
    AVFormatContext* description = audioStream_.make(stream);
    AudioInputDescription input;
    input.sampleFormat = static_cast<AVSampleFormat>(par->format);
    input.channelMask = mask;
    // The description is passed only when both sample format and channel mask are known, otherwise
    // null. It points to a local, which lives only until this method returns.
    const bool described = par->format >= 0 && mask != 0;
    audio.setAudioParams(par->sample_rate, par->ch_layout.nb_channels, par->codec_id, described ? &input : nullptr,
                         description);
    return true;
}

bool FfmpegWrap::configureVideo(Velplayer& player, int index)
{
    if (index < 0)
        return false;
    const AVStream* stream = input_->streams[index];
    const AVCodecParameters* par = stream->codecpar;
    engineLog(2, "%s codec: %d, timebase num: %d, den: %d\n", kTag, static_cast<int>(par->codec_id),
              stream->time_base.num, stream->time_base.den);
    videoIndex_ = index;
    videoTimeBase_ = stream->time_base;
    player.setVideoSize(par->width, par->height);
    const AVRational rate = stream->avg_frame_rate;
    // Whole frames per second by integer division: 30000/1001 gives 29. An unknown rate counts as
    // 15.
    player.setVideoRates(rate.num > 0 && rate.den > 0 ? rate.num / rate.den : 15,
                         static_cast<int32_t>(par->bit_rate / 8000));
    const bool needsFilter = par->codec_id == AV_CODEC_ID_H264 || par->codec_id == AV_CODEC_ID_HEVC;
    // reset also returns false for codecs that need no filter, so only H.264 and HEVC failures are
    // logged.
    if (!annexb_.reset(par, stream->time_base) && needsFilter)
        engineLog(4, "%s av_bitstream_filter_init fail\n", kTag);
    // Remembering the stream's own extra data keeps a packet that merely repeats it from
    // rebuilding the filter. Missing extra data is stored as empty.
    annexb_.rememberExtraData(par->extradata, par->extradata ? static_cast<size_t>(par->extradata_size) : 0);
    // The decoder gets the filter's description: its packets come in start-code form.
    const AVCodecParameters* decoderView = annexb_.outputParameters();
    player.video().setVideoCodec(par->codec_id, decoderView ? decoderView : par);
    return true;
}

void FfmpegWrap::handVideo(Velplayer& player, AVPacket* packet)
{
    AVStream* stream = input_->streams[videoIndex_];
    const uint8_t* extraData = nullptr;
    size_t extraSize = 0;
    // Checked before the key frame test, so new extra data is taken over even from a packet that
    // is then dropped.
    if (annexb_.takeNewExtraData(packet, extraData, extraSize)) {
        engineLog(2, "%s find new extra data replace the old one", kTag);
        AVCodecParameters* par = stream->codecpar;
        av_freep(&par->extradata);
        // Size and pointer are cleared together, so a failed allocation leaves empty extra data
        // and not a size without a buffer.
        par->extradata_size = 0;
        // FFmpeg may read past the end of extra data, so zeroed padding is allocated but not
        // counted in extradata_size.
        par->extradata = static_cast<uint8_t*>(av_mallocz(extraSize + AV_INPUT_BUFFER_PADDING_SIZE));
        if (par->extradata) {
            std::memcpy(par->extradata, extraData, extraSize);
            par->extradata_size = static_cast<int>(extraSize);
        }
        // The filter took its copy of the extra data when it was made, so it has to be built anew.
        if (!annexb_.reset(par, stream->time_base))
            engineLog(4, "%s av_bitstream_filter_init fail2\n", kTag);
    }
    const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    // Decoding cannot begin at a picture that refers to earlier ones. Packets dropped here use up
    // no sequence number.
    if (!videoStarted_ && !key)
        return;
    videoStarted_ = true;
    AVPacket* filtered = annexb_.filter(packet);
    // Only the payload comes from the filtered packet; times and key flag are taken from the
    // original.
    const AVPacket* source = filtered ? filtered : packet;
    MediaPacket media;
    media.payload = source->data;
    media.size = source->size;
    media.kind = kPacketVideo;
    media.sequence = videoSequence_++;
    media.key = key ? 1 : 0;
    media.pts = presentationMs(packet, videoTimeBase_);
    media.dts = decodingMs(packet, videoTimeBase_);
    media.duration = toMs(packet->duration, videoTimeBase_);
    player.onPacket(media);
    // media.payload only borrows the bytes, so this comes after onPacket. Freeing a null packet
    // does nothing.
    av_packet_free(&filtered);
}

void FfmpegWrap::handAudio(Velplayer& player, const AVPacket* packet)
{
    MediaPacket media;
    media.payload = packet->data;
    media.size = packet->size;
    media.kind = kPacketAudio;
    // Audio needs no key frame, so numbering starts with the first packet. Only pts is set; dts
    // and duration keep MediaPacket's initial values.
    media.sequence = audioSequence_++;
    media.pts = presentationMs(packet, audioTimeBase_);
    player.onPacket(media);
}

bool FfmpegWrap::lagging(Velplayer& player)
{
    const PlayerSettings settings = player.settings();
    if (!settings.lagReconnectEnabled)
        return false;
    AudioManager& audio = player.audio();
    const int64_t firstWall = audio.firstAudioWallMs();
    // 0 means that no first audio has been noted, so there is nothing to measure from.
    if (firstWall == 0)
        return false;
    const int64_t audioPts = player.sync().audioClock();
    if (player.groupId() != 0 && player.groupTimestamp(audioPts) == 0)
        return false;
    // Compares how far the audio clock and the wall clock have moved since the first audio. With
    // 60000 ms of media in 65000 ms of wall time the lag is 5000, which exceeds a limit of 3000
    // but not one of 5000.
    const int64_t media = audioPts - audio.firstAudioPts();
    const int64_t wall = wallClockMs() - firstWall;
    if (media == 0 || wall == 0 || media >= wall || wall - media <= settings.lagReconnectLimit)
        return false;
    engineLog(2, "%s rtmp reconnection needed \n", "[AudioManager]");
    // Forgets the old starting point, so the lag already acted on is not measured again for the
    // next input.
    audio.resetFirstAudio();
    engineLog(2, "%s rtmp need reconnection \n", kTag);
    return true;
}

}  // namespace vel
