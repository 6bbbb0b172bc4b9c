// The simulated machine: cameras, microphones, speakers, screens and windows,
// with the device chosen of each kind. Not thread-safe: the library's lock guards it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "zevo_interact/simulation.h"

namespace ZEVO::INTERACT {

struct VirtualDevice {
  std::string id;
  std::string name;
};

// A screen or a window that can be captured.
struct CaptureSource {
  int64_t id = 0;
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
};

class VirtualDevices {
 public:
  using Kind = Simulation::DeviceKind;

  // The fixed set; the first device of each kind is chosen.
  VirtualDevices();

  const std::vector<VirtualDevice>& List(Kind kind) const { return devices_[Index(kind)]; }
  // False when a device with the id is already there.
  bool Plug(Kind kind, const std::string& id, const std::string& name);
  // False when there is none; a chosen device gives way to the first one left.
  bool Unplug(Kind kind, const std::string& id);
  const std::string& Chosen(Kind kind) const { return chosen_[Index(kind)]; }
  // False, and no change, for a device that is not in the list. For a
  // microphone or a speaker, kSystemDefaultId chooses the system's default
  // device, the first of the list.
  bool Choose(Kind kind, const std::string& id);

  static constexpr const char* kSystemDefaultId = "-100";

  const std::vector<CaptureSource>& screens() const { return screens_; }
  const std::vector<CaptureSource>& windows() const { return windows_; }
  const CaptureSource* FindScreen(int64_t id) const;
  const CaptureSource* FindWindow(int64_t id) const;
  bool CloseWindow(int64_t id);

 private:
  static size_t Index(Kind kind) { return static_cast<size_t>(kind); }

  std::array<std::vector<VirtualDevice>, 3> devices_;
  std::array<std::string, 3> chosen_;
  std::vector<CaptureSource> screens_;
  std::vector<CaptureSource> windows_;
};

}  // namespace ZEVO::INTERACT
