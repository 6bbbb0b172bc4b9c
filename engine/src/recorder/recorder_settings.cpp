/*
 * Merges a caller's request with the stream's own values, and picks the encoding rate from the
 * two. path and format must not be null, as they are copied into strings.
 */
#include "recorder/recorder_settings.h"

namespace vel {

int32_t RecorderSettings::effectiveFrameRate() const
{
    const int32_t rate = frameRate != 0 ? frameRate : streamFrameRate;
    // Out-of-range rates are replaced, not clamped: 30 stays 30, while 5 and 120 both become 25.
    return rate < 10 || rate > 60 ? 25 : rate;
}

int32_t recorderChannels(int32_t streamChannels)
{
    if (streamChannels == 2)
        return 2;
    return streamChannels >= 1 ? 1 : 0;
}

RecorderSettings makeRecorderSettings(const char* path, const char* format, const RecorderParams* params,
                                      const VelMediaInfo& media)
{
    RecorderSettings settings;
    settings.path = path;
    settings.format = format;
    // Both bitrates have to be positive for the request's size, rate and interval to count. The
    // audio bitrate serves only for this test, since the recording uses the constant below.
    if (params && params->videoBitrate > 0 && params->audioBitrate > 0) {
        settings.width = params->width;
        settings.height = params->height;
        settings.videoBitrate = params->videoBitrate;
        settings.minFrameIntervalMs = params->minFrameIntervalMs;
        settings.frameRate = params->frameRate;
    } else {
        settings.width = media.width;
        settings.height = media.height;
        settings.videoBitrate = media.videoBitrate;
    }
    if (params)
        settings.rotate = params->rotate;
    settings.audioBitrate = kRecorderAudioBitrate;
    settings.sampleRate = media.audioSampleRate;
    settings.channels = recorderChannels(media.audioChannels);
    settings.streamFrameRate = media.fps;
    return settings;
}

}  // namespace vel
