#include "core/services/app_channels.h"

namespace kelvo {

namespace {

// Answers every message empty, as a channel without a plug-in does.
class DetachedMessenger final : public toolkit::BinaryMessenger {
public:
  void Send(const std::string&, std::vector<uint8_t>, toolkit::BinaryReplyHandler onReply) override {
    if (onReply) onReply({});
  }
  void SetMessageHandler(const std::string&, toolkit::BinaryMessageHandler) override {}
};

toolkit::BinaryMessenger* installed = nullptr;

}  // namespace

toolkit::BinaryMessenger& AppChannels::messenger() {
  static DetachedMessenger detached;
  return installed ? *installed : detached;
}

void AppChannels::setMessenger(toolkit::BinaryMessenger* messenger) { installed = messenger; }

}  // namespace kelvo
