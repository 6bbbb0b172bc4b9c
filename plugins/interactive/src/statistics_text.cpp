// Statistics texts read within their length, without exceptions.
#include "statistics_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

namespace zevo_interact_plugin {
namespace {

// Keeps the low 32 bits and reads them as signed: 4294967297 gives 1, 4294967295 gives -1.
int32_t LowBits(uint64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// Reads a number of whatever JSON type as a wrapped 32-bit counter; a missing key or another type
// counts as 0.
int32_t Counter(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return 0;
  switch (it->type()) {
    case nlohmann::json::value_t::number_integer:
      // The detour through unsigned keeps negatives intact: -1 stays -1.
      return LowBits(static_cast<uint64_t>(it->get<int64_t>()));
    case nlohmann::json::value_t::number_unsigned:
      return LowBits(it->get<uint64_t>());
    case nlohmann::json::value_t::number_float: {
      const double real = it->get<double>();
      // Infinity and NaN have no integer part to convert.
      if (!std::isfinite(real)) return 0;
      // The integer part's low 32 bits, also for reals beyond 64 bits.
      double low = std::fmod(std::trunc(real), 4294967296.0);
      // The remainder keeps the sign of the input: -1.5 is cut to -1, becomes 4294967295 here and
      // ends as -1.
      if (low < 0) low += 4294967296.0;
      return LowBits(static_cast<uint64_t>(low));
    }
    case nlohmann::json::value_t::boolean:
      return it->get<bool>() ? 1 : 0;
    default:
      return 0;
  }
}

std::string Text(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  // A value of another type gives an empty text, where get would throw.
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

int32_t WrappingSum(int32_t a, int32_t b) {
  // Added as unsigned, because signed overflow is undefined: 2147483647 plus 1 gives -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

std::optional<StatisticsFigures> ParseStatisticsText(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return std::nullopt;
  // Ends at the first NUL or at the given length, so the text needs no NUL of its own.
  const size_t size = strnlen(text, static_cast<size_t>(length));
  // The last argument turns exceptions off: broken text gives a discarded value, which the object
  // check below rejects together with arrays and plain values.
  const nlohmann::json object = nlohmann::json::parse(text, text + size, nullptr, false);
  if (!object.is_object()) {
    std::printf("[Plugin] statistics text of %zu bytes is not a JSON object, its figures are skipped\n", size);
    return std::nullopt;
  }
  // From here on nothing fails: figures that are missing stay 0 or empty.
  StatisticsFigures figures;
  figures.stream_id = Text(object, "streamId");
  figures.local_ip = Text(object, "local_ip");
  figures.remote_ip = Text(object, "remote_ip");
  figures.jitter_buffer_delay = Counter(object, "jitter_buffer_delay");
  figures.audio_packets_lost = Counter(object, "audio_packets_lost");
  figures.audio_packets_received = Counter(object, "audio_packets_received");
  figures.video_packets_lost = Counter(object, "video_packets_lost");
  figures.video_packets_received = Counter(object, "video_packets_received");
  figures.audio_loss_rate = Counter(object, "audio_loss_rate");
  figures.video_loss_rate = Counter(object, "video_loss_rate");
  return figures;
}

}  // namespace zevo_interact_plugin
