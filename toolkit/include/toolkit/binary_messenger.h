// Named channels carrying encoded messages between the application and the plug-ins.
//
//   messenger->Send("com.zevocast.common", bytes, [](std::vector<uint8_t> reply) { ... });
//   messenger->SetMessageHandler("name", [](std::vector<uint8_t> message, toolkit::BinaryReply reply) {
//     reply(answer_bytes);   // exactly once; an empty answer means "not handled"
//   });
//
// Channel code normally uses MethodChannel and EventChannel instead of this.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/export.h"

namespace toolkit {

// Answers one message. Only the first call counts (a second is a bug and asserts
// in debug builds); when every copy is dropped unanswered the sender gets an
// empty reply, so no sender waits forever.
using BinaryReply = std::function<void(std::vector<uint8_t> reply)>;
using BinaryMessageHandler = std::function<void(std::vector<uint8_t> message, BinaryReply reply)>;
using BinaryReplyHandler = std::function<void(std::vector<uint8_t> reply)>;

class TOOLKIT_EXPORT BinaryMessenger {
 public:
  virtual ~BinaryMessenger() = default;
  // Delivers `message` later, on the platform thread, to the handler that the
  // other side has registered for `channel` then; `on_reply` (optional) gets
  // the answer there too.
  virtual void Send(const std::string& channel, std::vector<uint8_t> message,
                    BinaryReplyHandler on_reply = nullptr) = 0;
  // One handler per channel; a null handler removes it.
  virtual void SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) = 0;
};

}  // namespace toolkit
