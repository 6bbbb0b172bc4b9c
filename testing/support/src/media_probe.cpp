// ffprobe's JSON output read into plain records.
#include "kelvo_testing/media_probe.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "kelvo_testing/process.h"

namespace kelvo::testing {
namespace {

// Runs ffprobe on one input and turns its JSON report into a MediaInfo with the container name,
// the duration and one StreamInfo per entry of the streams array. probeMedia drives this, while
// number and text read single fields and fall back to 0 or an empty string when a field is absent
// or of another type. A failed run, or output that is not a JSON object, throws instead. The video
// and audio accessors search the stored streams afterwards and give null when no stream has that
// type.
const StreamInfo* firstOfType(const std::vector<StreamInfo>& streams, const std::string& type) {
  for (const StreamInfo& stream : streams) {
    if (stream.codecType == type) return &stream;
  }
  return nullptr;
}

// ffprobe writes most numbers as text ("duration": "4.000000").
double number(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return 0;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) {
    try {
      // std::stod throws on text that starts with no number, so "N/A" ends as 0. A caller cannot
      // tell that from a real 0.
      return std::stod(it->get<std::string>());
    } catch (const std::exception&) {
      return 0;
    }
  }
  return 0;
}

std::string text(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// The pointer refers into streams, so it is valid only while this MediaInfo lives and the vector
// stays unchanged.
const StreamInfo* MediaInfo::video() const { return firstOfType(streams, "video"); }
const StreamInfo* MediaInfo::audio() const { return firstOfType(streams, "audio"); }

MediaInfo probeMedia(const std::string& input, const std::vector<std::string>& extraArgs,
                     std::chrono::milliseconds timeLimit) {
  std::vector<std::string> argv{"ffprobe", "-v", "error", "-print_format", "json", "-show_format", "-show_streams"};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  argv.push_back(input);
  const ProcessResult result = runProcess(argv, timeLimit);
  if (!result.ok()) throw std::runtime_error(commandLine(argv) + " failed: " + result.describe());

  // The false argument turns parse exceptions off: bad text gives a discarded value, which is not
  // an object and fails the next check.
  const nlohmann::json document = nlohmann::json::parse(result.out, nullptr, false);
  if (!document.is_object()) throw std::runtime_error("ffprobe gave no JSON for " + input + ":\n" + result.out);
  MediaInfo info;
  if (const auto format = document.find("format"); format != document.end() && format->is_object()) {
    info.formatName = text(*format, "format_name");
    info.durationSeconds = number(*format, "duration");
  }
  if (const auto streams = document.find("streams"); streams != document.end() && streams->is_array()) {
    for (const nlohmann::json& stream : *streams) {
      // The values follow StreamInfo's field order. An audio stream has no width or height and
      // gets 0 for both.
      info.streams.push_back({text(stream, "codec_type"), text(stream, "codec_name"),
                              static_cast<int>(number(stream, "width")), static_cast<int>(number(stream, "height")),
                              text(stream, "pix_fmt"), static_cast<int>(number(stream, "sample_rate")),
                              static_cast<int>(number(stream, "channels"))});
    }
  }
  return info;
}

}  // namespace kelvo::testing
