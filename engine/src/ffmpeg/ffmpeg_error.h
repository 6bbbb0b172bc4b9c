// FFmpeg's text for an error code, for log lines.
#pragma once

extern "C" {
#include <libavutil/error.h>
}

#include <string>

namespace vel {

inline std::string ffmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace vel
