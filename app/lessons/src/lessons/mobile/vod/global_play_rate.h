// The speed chosen in the recorded-lessons page's speed drawer: every
// recording that the page's player view starts gets it.
#pragma once

namespace kelvo::lessons::vod {

inline double globalPlayRate = 1.0;

}  // namespace kelvo::lessons::vod
