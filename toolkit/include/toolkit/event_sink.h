// Sends the events of one subscription to the application (platform thread only).
//
//   sink->Success(toolkit::EncodableMap{{"event", "prepared"}});
//   sink->Error("code", "message");
//   sink->EndOfStream();
//
// A sink whose subscription was cancelled, whose stream has ended or whose
// channel is gone does nothing.
#pragma once

#include <memory>
#include <string>

#include "toolkit/encodable_value.h"
#include "toolkit/export.h"

namespace toolkit {

class TOOLKIT_EXPORT EventSink {
 public:
  class Subscription;
  explicit EventSink(std::shared_ptr<Subscription> subscription);
  ~EventSink();
  EventSink(const EventSink&) = delete;
  EventSink& operator=(const EventSink&) = delete;

  void Success(const EncodableValue& event = EncodableValue());
  void Error(const std::string& code, const std::string& message = {},
             const EncodableValue& details = EncodableValue());
  void EndOfStream();

 private:
  std::shared_ptr<Subscription> subscription_;
};

}  // namespace toolkit
