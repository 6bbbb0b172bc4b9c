// The application's end of the native channels: the host's messenger, set once
// at start-up. Without one, every call fails as having no native side.
#pragma once

#include "toolkit/binary_messenger.h"

namespace kelvo {

class AppChannels {
public:
  static toolkit::BinaryMessenger& messenger();
  // Not owned; nullptr goes back to the messenger without native side.
  static void setMessenger(toolkit::BinaryMessenger* messenger);
};

}  // namespace kelvo
