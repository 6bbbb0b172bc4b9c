// Plausible, slowly changing transport figures as compact JSON.
#include "statistics_texts.h"

#include <nlohmann/json.hpp>

namespace ZEVO::INTERACT {
namespace {

// Turns a stream name and a number of elapsed seconds into statistics text, with no state kept
// between calls, so equal arguments give equal text. Packet counts grow in proportion to the
// seconds, while round-trip time and jitter delay cycle through a small range by remainder. Both
// functions build a JSON object and pass it through Dump.
constexpr const char* kLocalAddress = "192.168.10.23:50012";
constexpr const char* kServiceAddress = "10.20.0.8:4433";
// Packets a second of a 400 kbit/s camera stream and of 48 kHz audio in 20 ms packets.
constexpr int64_t kVideoPacketsPerSecond = 45;
constexpr int64_t kAudioPacketsPerSecond = 50;

// The replace handler puts U+FFFD in place of invalid UTF-8 in a stream name; the library's
// default, strict, would throw instead.
std::string Dump(const nlohmann::json& figures) {
  return figures.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string LocalStatisticsText(const std::string& stream_name, int64_t seconds) {
  return Dump({{"streamId", stream_name},
               {"local_ip", kLocalAddress},
               {"remote_ip", kServiceAddress},
               {"rtt", 30 + seconds % 7},
               {"video_packets_sent", kVideoPacketsPerSecond * seconds},
               {"audio_packets_sent", kAudioPacketsPerSecond * seconds}});
}

std::string RemoteStatisticsText(const std::string& stream_name, int64_t seconds) {
  // Whole-number division gives one lost packet per nine seconds of audio and per five of video.
  // After 45 seconds that is 5 of 2250 and 9 of 2025, leaving 2245 and 2016 received.
  const int64_t audio_lost = seconds / 9;
  const int64_t video_lost = seconds / 5;
  const auto rate = [seconds](int64_t lost, int64_t per_second) {
    // At zero seconds the division would be 0.0 / 0.0, a NaN, which the JSON library writes as
    // null rather than a number.
    return seconds == 0 ? 0.0 : static_cast<double>(lost) / static_cast<double>(per_second * seconds);
  };
  return Dump({{"streamId", stream_name},
               {"remote_ip", kServiceAddress},
               {"jitter_buffer_delay", 40 + seconds % 20},
               {"audio_packets_lost", audio_lost},
               {"audio_packets_received", kAudioPacketsPerSecond * seconds - audio_lost},
               {"video_packets_lost", video_lost},
               {"video_packets_received", kVideoPacketsPerSecond * seconds - video_lost},
               {"audio_loss_rate", rate(audio_lost, kAudioPacketsPerSecond)},
               {"video_loss_rate", rate(video_lost, kVideoPacketsPerSecond)}});
}

}  // namespace ZEVO::INTERACT
