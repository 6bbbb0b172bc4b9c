// The fixed devices, screens and windows of the simulated machine.
#include "virtual_devices.h"

#include <algorithm>

namespace ZEVO::INTERACT {
namespace {

// Holds the lists of simulated devices and capture sources and keeps the chosen device of a kind
// consistent with its list. Plugging, unplugging and choosing look devices up by id and update the
// choice in the same call, so it names a listed device or is empty when the list is.
template <typename Item, typename Key>
auto FindById(std::vector<Item>& items, const Key& id) {
  return std::find_if(items.begin(), items.end(), [&](const Item& item) { return item.id == id; });
}

}  // namespace

// Index casts a Kind straight to an array position, so the order camera, microphone, speaker here
// must match the enumerators' values in both arrays.
VirtualDevices::VirtualDevices()
    : devices_{{
          {{"camera-0", "Virtual HD Camera"}, {"camera-1", "Virtual Document Camera"}},
          {{"microphone-0", "Virtual Microphone"}, {"microphone-1", "Virtual Headset Microphone"}},
          {{"speaker-0", "Virtual Speakers"}, {"speaker-1", "Virtual Headphones"}},
      }},
      chosen_{"camera-0", "microphone-0", "speaker-0"},
      screens_{{1, "Screen 1", 1920, 1080}, {2, "Screen 2", 1280, 1024}},
      // Ids stay below 2^31: the channel carries window ids as 32-bit integers.
      windows_{{65552, "Kelvo 课堂", 1280, 800},
               {131090, "Lesson slides - Presenter", 1600, 900},
               {196628, "Whiteboard", 1024, 768}} {}

bool VirtualDevices::Plug(Kind kind, const std::string& id, const std::string& name) {
  std::vector<VirtualDevice>& list = devices_[Index(kind)];
  if (FindById(list, id) != list.end()) return false;
  list.push_back(VirtualDevice{id, name});
  // Only a device plugged into a kind without a choice becomes chosen; otherwise the current
  // choice stays.
  if (chosen_[Index(kind)].empty()) chosen_[Index(kind)] = id;
  return true;
}

bool VirtualDevices::Unplug(Kind kind, const std::string& id) {
  std::vector<VirtualDevice>& list = devices_[Index(kind)];
  const auto it = FindById(list, id);
  if (it == list.end()) return false;
  list.erase(it);
  // Unplugging the chosen camera-0 from the initial set moves the choice to camera-1; unplugging
  // that too leaves it empty.
  if (chosen_[Index(kind)] == id) chosen_[Index(kind)] = list.empty() ? std::string() : list.front().id;
  return true;
}

bool VirtualDevices::Choose(Kind kind, const std::string& id) {
  std::vector<VirtualDevice>& list = devices_[Index(kind)];
  // The default id is resolved now and the real device id stored, so the choice does not follow
  // later changes at the front of the list. With an empty list the lookup below fails and returns
  // false.
  if (kind != Kind::kCamera && id == kSystemDefaultId && !list.empty()) {
    chosen_[Index(kind)] = list.front().id;
    return true;
  }
  if (FindById(list, id) == list.end()) return false;
  chosen_[Index(kind)] = id;
  return true;
}

const CaptureSource* VirtualDevices::FindScreen(int64_t id) const {
  const auto it = std::find_if(screens_.begin(), screens_.end(), [&](const CaptureSource& s) { return s.id == id; });
  return it == screens_.end() ? nullptr : &*it;
}

// The pointer leads into windows_, so a successful CloseWindow can invalidate it or leave it on a
// different window.
const CaptureSource* VirtualDevices::FindWindow(int64_t id) const {
  const auto it = std::find_if(windows_.begin(), windows_.end(), [&](const CaptureSource& w) { return w.id == id; });
  return it == windows_.end() ? nullptr : &*it;
}

bool VirtualDevices::CloseWindow(int64_t id) {
  const auto it = FindById(windows_, id);
  if (it == windows_.end()) return false;
  windows_.erase(it);
  return true;
}

}  // namespace ZEVO::INTERACT
