// ffprobe and ffmpeg checks of made files: packet timestamps and frame hashes.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vel::test {

// Decode time stamps (in the stream's time base) of the packets of one stream
// selector ("v:0", "a:0") in file order.
std::vector<long long> packetDts(const std::string& input, const std::string& stream);
// True when every element is larger than the one before it.
bool strictlyIncreasing(const std::vector<long long>& values);
// The hash column of `ffmpeg <inputArgs> -f framemd5 -` by output stream index,
// one entry per decoded frame in order.
std::map<int, std::vector<std::string>> frameHashes(const std::vector<std::string>& inputArgs);
// ffprobe's codec_tag_string of the first stream of a kind ("v:0").
std::string codecTag(const std::string& input, const std::string& stream);
// `ffprobe -show_entries <entries>` of one stream selector as key=value pairs
// (e.g. "stream=profile,r_frame_rate:stream_side_data=rotation").
std::map<std::string, std::string> streamEntries(const std::string& input, const std::string& stream,
                                                 const std::string& entries);
// Mean loudness of the input's audio in dB (about -91 for silence).
double meanVolume(const std::string& input);
// The NAL unit types of the first video packet of an HEVC input, in order
// (ffmpeg's trace_headers filter).
std::vector<int> hevcUnitTypesOfFirstPacket(const std::string& input);

}  // namespace vel::test
