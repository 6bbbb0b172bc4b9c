/*
 * Maps host commands to their wire texts and back. The way back compares with the results of the
 * way out, so a new command needs a case in the switch and an entry in the lookup's list.
 */
#include "classroom/signalling/host_command.h"

#include "classroom/signalling/socket_key.h"

namespace kelvo::classroom {

const char* hostCommandText(HostCommand command) {
  switch (command) {
    case HostCommand::stopMic: return SocketKey::stopMic;
    case HostCommand::stopCamera: return SocketKey::stopCamera;
    case HostCommand::stopShare: return SocketKey::stopShare;
    case HostCommand::kickout: return SocketKey::kickout;
  }
  return SocketKey::kickout;
}

std::optional<HostCommand> hostCommandFromText(std::string_view text) {
  for (const HostCommand command :
       {HostCommand::stopMic, HostCommand::stopCamera, HostCommand::stopShare, HostCommand::kickout}) {
    if (text == hostCommandText(command)) return command;
  }
  return std::nullopt;
}

}  // namespace kelvo::classroom
