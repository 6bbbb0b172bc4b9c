// The answer to one method call: exactly one of Success, Error or NotImplemented.
//
//   result->Success(toolkit::EncodableValue(texture_id));
//   result->Error("Bad Arguments", "Null constraints arguments received");
//   result->NotImplemented();
//
// A second answer is a bug: it asserts in debug builds and is ignored otherwise.
// A result dropped unanswered answers empty (like NotImplemented), with a log line.
// To receive the application's answer to InvokeMethod, pass a
// MethodResultFunctions or your own subclass.
#pragma once

#include <functional>
#include <string>

#include "toolkit/encodable_value.h"
#include "toolkit/export.h"

namespace toolkit {

class TOOLKIT_EXPORT MethodResult {
 public:
  MethodResult() = default;
  virtual ~MethodResult() = default;
  MethodResult(const MethodResult&) = delete;
  MethodResult& operator=(const MethodResult&) = delete;

  void Success(const EncodableValue& value = EncodableValue());
  void Error(const std::string& code, const std::string& message = {},
             const EncodableValue& details = EncodableValue());
  void NotImplemented();

 protected:
  virtual void OnSuccess(const EncodableValue& value) = 0;
  virtual void OnError(const std::string& code, const std::string& message, const EncodableValue& details) = 0;
  virtual void OnNotImplemented() = 0;

 private:
  bool BeginAnswer();
  bool answered_ = false;
};

class TOOLKIT_EXPORT MethodResultFunctions final : public MethodResult {
 public:
  using SuccessHandler = std::function<void(const EncodableValue& value)>;
  using ErrorHandler =
      std::function<void(const std::string& code, const std::string& message, const EncodableValue& details)>;
  using NotImplementedHandler = std::function<void()>;

  // Any of the handlers may be null.
  MethodResultFunctions(SuccessHandler on_success, ErrorHandler on_error, NotImplementedHandler on_not_implemented)
      : on_success_(std::move(on_success)),
        on_error_(std::move(on_error)),
        on_not_implemented_(std::move(on_not_implemented)) {}

 protected:
  void OnSuccess(const EncodableValue& value) override {
    if (on_success_) on_success_(value);
  }
  void OnError(const std::string& code, const std::string& message, const EncodableValue& details) override {
    if (on_error_) on_error_(code, message, details);
  }
  void OnNotImplemented() override {
    if (on_not_implemented_) on_not_implemented_();
  }

 private:
  SuccessHandler on_success_;
  ErrorHandler on_error_;
  NotImplementedHandler on_not_implemented_;
};

}  // namespace toolkit
