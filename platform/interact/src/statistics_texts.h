// The JSON texts that the simulated service attaches to its statistics records.
#pragma once

#include <cstdint>
#include <string>

namespace ZEVO::INTERACT {

// Figures of the own stream after `seconds` of sending.
std::string LocalStatisticsText(const std::string& stream_name, int64_t seconds);
// Figures of a received stream after `seconds` of receiving.
std::string RemoteStatisticsText(const std::string& stream_name, int64_t seconds);

}  // namespace ZEVO::INTERACT
