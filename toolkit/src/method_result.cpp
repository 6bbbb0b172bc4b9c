// The exactly-once rule shared by every kind of method result.
#include "toolkit/method_result.h"

#include <cassert>

#include "log.h"

namespace toolkit {

// Guards the three answering methods with one flag, so that only the first answer reaches its
// hook. The flag is set before the hook runs, so answering again from inside the hook already
// counts as a second answer. A second answer trips the assertion in debug builds and is otherwise
// logged and dropped.
bool MethodResult::BeginAnswer() {
  if (answered_) {
    assert(!"a method call was answered twice");
    LogWarning("a method call was answered twice; the second answer is ignored");
    return false;
  }
  answered_ = true;
  return true;
}

void MethodResult::Success(const EncodableValue& value) {
  if (BeginAnswer()) OnSuccess(value);
}

void MethodResult::Error(const std::string& code, const std::string& message, const EncodableValue& details) {
  if (BeginAnswer()) OnError(code, message, details);
}

void MethodResult::NotImplemented() {
  if (BeginAnswer()) OnNotImplemented();
}

}  // namespace toolkit
