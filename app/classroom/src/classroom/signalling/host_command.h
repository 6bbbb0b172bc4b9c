// The commands a room's host sends to one participant, with their wire texts.
#pragma once

#include <optional>
#include <string_view>

namespace kelvo::classroom {

enum class HostCommand { stopMic, stopCamera, stopShare, kickout };

const char* hostCommandText(HostCommand command);
std::optional<HostCommand> hostCommandFromText(std::string_view text);

}  // namespace kelvo::classroom
