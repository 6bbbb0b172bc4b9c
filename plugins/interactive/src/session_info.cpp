// The process-wide session record.
#include "session_info.h"

namespace zevo_interact_plugin {

SessionInfo& SessionInfo::Shared() {
  // Never destroyed: a library thread may still read it while the process ends.
  static SessionInfo* const session = new SessionInfo();
  return *session;
}

}  // namespace zevo_interact_plugin
