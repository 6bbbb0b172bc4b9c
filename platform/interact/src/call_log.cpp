// The call log and the printed form of a logged call.
#include "call_log.h"

#include <ostream>
#include <utility>

namespace ZEVO::INTERACT {

// Keeps the library calls in one vector that is reached only under the mutex, turns arguments into
// the fixed texts that tests compare, and prints a call as its name with quoted arguments.
void CallLog::Record(std::string name, std::vector<std::string> arguments) {
  std::lock_guard lock(mutex_);
  calls_.push_back(Simulation::LibraryCall{std::move(name), std::move(arguments)});
}

std::vector<Simulation::LibraryCall> CallLog::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<Simulation::LibraryCall> CallLog::Take() {
  std::lock_guard lock(mutex_);
  // Handing out and emptying happen under one lock, so a call recorded meanwhile lands in the next
  // log, neither lost nor seen twice.
  return std::exchange(calls_, {});
}

std::string CallLog::Text(const char* text) { return text == nullptr ? "(null)" : text; }

std::string CallLog::Int(int64_t value) { return std::to_string(value); }

std::string CallLog::Bool(bool value) { return value ? "true" : "false"; }

std::string CallLog::Pointer(const void* pointer) { return pointer == nullptr ? "null" : "set"; }

namespace Simulation {

std::ostream& operator<<(std::ostream& out, const LibraryCall& call) {
  out << call.name << '(';
  // SetClientRole with role 1 prints as SetClientRole("1").
  for (size_t i = 0; i < call.arguments.size(); ++i) out << (i == 0 ? "" : ", ") << '"' << call.arguments[i] << '"';
  return out << ')';
}

}  // namespace Simulation
}  // namespace ZEVO::INTERACT
