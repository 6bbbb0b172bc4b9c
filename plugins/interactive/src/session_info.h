// The texts of the current session, one record for the whole process: written
// by the channel handlers, read by the frame and statistics callbacks. The
// plug-in's lock guards it (the host makes one plug-in per process).
#pragma once

#include <string>

namespace zevo_interact_plugin {

struct SessionInfo {
  std::string user_id;            // "loadEngineData"
  std::string local_stream_name;  // "setupLocalVideo", "updateLocalStreamName"
  std::string channel_id;         // "setPublicServiceInfo"

  // Made on first use, safely also when first used by two threads at once;
  // it lives until the process ends.
  static SessionInfo& Shared();
};

}  // namespace zevo_interact_plugin
