// Test helper: the decoded frames of a media file, in file order, with their
// pts in ms as the engine's decoders hand them on.
#pragma once

#include <filesystem>
#include <functional>

extern "C" {
#include <libavutil/frame.h>
}

namespace vel::test {

using DecodedFrameHandler = std::function<void(AVMediaType kind, const AVFrame& frame)>;

// Throws std::runtime_error when the file cannot be read.
void decodeMedia(const std::filesystem::path& file, const DecodedFrameHandler& onFrame);

}  // namespace vel::test
