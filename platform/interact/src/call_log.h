// The log of every library call, in call order, with its arguments as text.
//
//   log.Record("SetupRemoteVideo", {CallLog::Pointer(window), CallLog::Int(mode), CallLog::Text(uid)});
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "zevo_interact/simulation.h"

namespace ZEVO::INTERACT {

class CallLog {
 public:
  void Record(std::string name, std::vector<std::string> arguments = {});
  std::vector<Simulation::LibraryCall> Calls() const;
  std::vector<Simulation::LibraryCall> Take();

  // The argument forms of the log.
  static std::string Text(const char* text);
  static std::string Int(int64_t value);
  static std::string Bool(bool value);
  static std::string Pointer(const void* pointer);

 private:
  mutable std::mutex mutex_;
  std::vector<Simulation::LibraryCall> calls_;
};

}  // namespace ZEVO::INTERACT
