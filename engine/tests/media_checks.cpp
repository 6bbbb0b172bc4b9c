// Media checks through the ffmpeg and ffprobe commands.
#include "media_checks.h"

#include <kelvo_testing/process.h>

#include <sstream>
#include <stdexcept>

namespace vel::test {
namespace {

// Turns the text that ffprobe and ffmpeg print into values a test can compare. Functions that read
// standard output go through run(), which throws when the command fails, so that a failure cannot
// pass for an empty result. meanVolume and hevcUnitTypesOfFirstPacket start the process
// themselves, with the same check, because ffmpeg logs what they need to standard error. No state
// is kept between calls.
std::string run(const std::vector<std::string>& argv)
{
    const kelvo::testing::ProcessResult result = kelvo::testing::runProcess(argv);
    if (!result.ok())
        throw std::runtime_error(result.describe());
    return result.out;
}

}  // namespace

std::vector<long long> packetDts(const std::string& input, const std::string& stream)
{
    const std::string out = run({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries", "packet=dts",
                                 "-of", "csv=p=0", input});
    std::vector<long long> values;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // Packets without a decode time stamp are printed as N/A and left out, so the result can
        // have fewer entries than the stream has packets.
        if (!line.empty() && line != "N/A")
            values.push_back(std::stoll(line));
    }
    return values;
}

bool strictlyIncreasing(const std::vector<long long>& values)
{
    // Starting at 1 makes empty and single-element lists count as increasing. Equal neighbours
    // fail: 0, 512, 512 gives false.
    for (size_t i = 1; i < values.size(); ++i) {
        if (values[i] <= values[i - 1])
            return false;
    }
    return true;
}

std::map<int, std::vector<std::string>> frameHashes(const std::vector<std::string>& inputArgs)
{
    std::vector<std::string> argv{"ffmpeg", "-v", "error", "-nostdin"};
    // The caller's arguments have to bring the -i themselves. The output options follow them
    // because ffmpeg applies options to the next file named, here "-" for standard output.
    argv.insert(argv.end(), inputArgs.begin(), inputArgs.end());
    argv.insert(argv.end(), {"-f", "framemd5", "-"});
    const std::string out = run(argv);
    std::map<int, std::vector<std::string>> hashes;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        // A row such as "0, 0, 0, 1, 4096, abc" gives stream 0 from before the first comma and
        // "abc" from after the last, without its leading blank. Rows with fewer than two commas
        // are skipped.
        const size_t comma = line.find(',');
        const size_t last = line.rfind(',');
        if (comma == std::string::npos || last == comma)
            continue;
        std::string hash = line.substr(last + 1);
        hash.erase(0, hash.find_first_not_of(' '));
        hashes[std::stoi(line.substr(0, comma))].push_back(hash);
    }
    return hashes;
}

std::string codecTag(const std::string& input, const std::string& stream)
{
    std::string out = run({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                           "stream=codec_tag_string", "-of", "csv=p=0", input});
    // Without the trim, the line end that ffprobe prints would make a comparison with a plain tag
    // fail.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::map<std::string, std::string> streamEntries(const std::string& input, const std::string& stream,
                                                 const std::string& entries)
{
    const std::string out = run({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries", entries, "-of",
                                 "default=noprint_wrappers=1", input});
    std::map<std::string, std::string> values;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // The split is at the first '=', so a value may contain more of them. A key printed twice
        // keeps its last value.
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

double meanVolume(const std::string& input)
{
    const kelvo::testing::ProcessResult result =
        kelvo::testing::runProcess({"ffmpeg", "-hide_banner", "-i", input, "-af", "volumedetect", "-f", "null", "-"});
    if (!result.ok())
        throw std::runtime_error(result.describe());
    const auto at = result.err.find("mean_volume:");
    // With no mean_volume line the result is -200, well below what silence gives, so a "loud
    // enough" check still fails.
    if (at == std::string::npos)
        return -200;
    // 12 is the length of "mean_volume:". stod skips the blank after it and stops at the unit.
    return std::stod(result.err.substr(at + 12));
}

std::vector<int> hevcUnitTypesOfFirstPacket(const std::string& input)
{
    // The filter writes the extradata's units first, then "Packet:" and the units of each packet.
    const kelvo::testing::ProcessResult result =
        kelvo::testing::runProcess({"ffmpeg", "-nostdin", "-v", "verbose", "-i", input, "-map", "0:v:0", "-c", "copy",
                                    "-bsf:v", "trace_headers", "-frames:v", "1", "-f", "null", "-"});
    if (!result.ok())
        throw std::runtime_error(result.describe());
    std::vector<int> types;
    int packets = 0;
    std::istringstream lines(result.err);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("trace_headers") == std::string::npos)
            continue;
        // The count rises only on "Packet:" lines. It is 0 while the extradata's units are listed,
        // 1 during the first packet, and the second such line ends the loop.
        if (line.find("Packet:") != std::string::npos && ++packets > 1)
            break;
        const size_t at = line.find("nal_unit_type");
        // The value follows the last "= " of the line: "nal_unit_type 100000 = 32" gives 32, not
        // the bit pattern before it.
        const size_t equals = line.rfind("= ");
        if (packets == 1 && at != std::string::npos && equals != std::string::npos && equals > at)
            types.push_back(std::stoi(line.substr(equals + 2)));
    }
    return types;
}

}  // namespace vel::test
