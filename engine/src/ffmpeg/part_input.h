// A part of an input (a segment, a key) read through a context of our own,
// so that a read that failed is not made again: FFmpeg's demuxers read once
// more after a short read, and a body that stopped arriving would make them
// wait out the read limit twice.
#pragma once

extern "C" {
#include <libavformat/avio.h>
}

namespace vel::ffx {

// A context that reads `inner` and owns it from now on; after its first
// failed read (other than an interruption) every read fails at once with the
// same error. Null when it cannot be made (`inner` is then still the caller's).
AVIOContext* wrapPart(AVIOContext* inner);
// True for a context made by wrapPart.
bool isPart(const AVIOContext* pb);
// The context wrapPart was given, to be closed as FFmpeg would close it; then
// frees the part's own context.
AVIOContext* unwrapPart(AVIOContext* part);

}  // namespace vel::ffx
