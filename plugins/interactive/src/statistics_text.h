// The members of a statistics text that the statistics events pass on.
//
//   std::optional<StatisticsFigures> figures = ParseStatisticsText(stats.statsJson, stats.statsJsonLength);
//
// Runs on the library's threads: never throws, never reads past the length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zevo_interact_plugin {

// Texts that are missing or not texts are empty; numbers that are missing or
// not numbers are 0. A number keeps its low 32 bits, a real is first cut
// toward zero, a boolean counts as 1 or 0.
struct StatisticsFigures {
  std::string stream_id;
  std::string local_ip;
  std::string remote_ip;
  int32_t jitter_buffer_delay = 0;
  int32_t audio_packets_lost = 0;
  int32_t audio_packets_received = 0;
  int32_t video_packets_lost = 0;
  int32_t video_packets_received = 0;
  int32_t audio_loss_rate = 0;
  int32_t video_loss_rate = 0;
};

// Reads the JSON object in the first `length` bytes of `text` (or up to a NUL
// byte before them). Nothing for an absent text, a length of 0 or less, or a
// text that is not a JSON object; the last gets a log line.
std::optional<StatisticsFigures> ParseStatisticsText(const char* text, int32_t length);

// Low 32 bits of the sum, as the packet totals of the events count.
int32_t WrappingSum(int32_t a, int32_t b);

}  // namespace zevo_interact_plugin
