/*
 * Looks up a profile's frame size, frame rate and bit rate in a fixed table, then adjusts the bit
 * rate for the platform, so callers get finished numbers from one call.
 */
#include "classroom/rtc/encoder_settings.h"

#include <algorithm>

namespace kelvo::classroom {

namespace {
EncoderSettings table(VideoProfileEnum profile) {
  switch (profile) {
    case VideoProfileEnum::profile_240P_3: return {240, 240, 15, 140};
    case VideoProfileEnum::profile_240P_4: return {424, 240, 15, 220};
    case VideoProfileEnum::profile_360P: return {640, 360, 15, 400};
    case VideoProfileEnum::profile_360P_3: return {360, 360, 15, 260};
    case VideoProfileEnum::profile_360P_4: return {640, 360, 15, 600};
    case VideoProfileEnum::profile_360P_6: return {360, 360, 15, 400};
    case VideoProfileEnum::profile_360P_9: return {640, 360, 15, 800};
    case VideoProfileEnum::profile_480P_3: return {480, 480, 15, 400};
    case VideoProfileEnum::profile_480P_6: return {480, 480, 30, 600};
    case VideoProfileEnum::profile_480P_8: return {848, 480, 15, 610};
    case VideoProfileEnum::profile_480P_9: return {848, 480, 30, 930};
    case VideoProfileEnum::profile_720P: return {1280, 720, 15, 1130};
    case VideoProfileEnum::profile_720P_3: return {1280, 720, 30, 1710};
    case VideoProfileEnum::profile_504P_1: return {896, 504, 15, 800};
    case VideoProfileEnum::profile_576P_1: return {1024, 576, 15, 900};
    case VideoProfileEnum::profile_DEFAULT: break;
  }
  // profile_DEFAULT leaves the switch and lands here, as would a value outside the enumerators;
  // both get the same numbers as profile_360P.
  return {640, 360, 15, 400};
}
}  // namespace

EncoderSettings encoderSettingsFor(VideoProfileEnum profile, PlatformKind platform) {
  EncoderSettings settings = table(profile);
  // Size and frame rate stay as listed: on macOS profile_360P goes from 400 to 500, while
  // profile_360P_4 keeps its 600.
  if (platform == PlatformKind::macos) settings.bitrate = std::max(settings.bitrate, 500);
  return settings;
}

}  // namespace kelvo::classroom
