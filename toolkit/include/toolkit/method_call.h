// A method call as a handler receives it: the method name and one argument value.
//
//   if (call.method_name() == "play") { const auto* args = call.arguments().GetIf<toolkit::EncodableMap>(); }
#pragma once

#include <string>
#include <utility>

#include "toolkit/encodable_value.h"
#include "toolkit/export.h"

namespace toolkit {

class TOOLKIT_EXPORT MethodCall {
 public:
  MethodCall(std::string method_name, EncodableValue arguments)
      : method_name_(std::move(method_name)), arguments_(std::move(arguments)) {}

  const std::string& method_name() const { return method_name_; }
  const EncodableValue& arguments() const { return arguments_; }

 private:
  std::string method_name_;
  EncodableValue arguments_;
};

}  // namespace toolkit
