// FFmpeg's text for an error code, for log lines.
#pragma once

#include <string>

namespace vel {

std::string ffmpegErrorText(int code);

}  // namespace vel
