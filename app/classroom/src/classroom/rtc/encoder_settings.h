// The encoder settings that each camera profile sends to the engine.
#pragma once

#include "classroom/interactive/interactive_enums.h"
#include "core/services/platform.h"

namespace kelvo::classroom {

struct EncoderSettings {
  int width = 0;
  int height = 0;
  int frameRate = 0;
  // kbit/s.
  int bitrate = 0;

  friend bool operator==(const EncoderSettings&, const EncoderSettings&) = default;
};

// On macOS a bit rate below 500 is raised to 500; elsewhere the table stands.
EncoderSettings encoderSettingsFor(VideoProfileEnum profile, PlatformKind platform);

}  // namespace kelvo::classroom
