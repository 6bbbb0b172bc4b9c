// A named method channel on the plug-in side (standard method codec).
//
//   toolkit::MethodChannel channel(registrar->messenger(), "com.zevocast.common");
//   channel.SetMethodCallHandler([plugin](const toolkit::MethodCall& call,
//                                         std::unique_ptr<toolkit::MethodResult> result) {
//     if (call.method_name() == "coreOnAppStart") { ...; result->Success(); }
//     else result->NotImplemented();
//   });
//   channel.InvokeMethod("onListener", toolkit::EncodableMap{{"type", 2}, {"params", ...}});
//
// The handler stays installed on the messenger when the channel object is
// destroyed; it runs on the platform thread. Undecodable calls are answered empty.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/binary_messenger.h"
#include "toolkit/encodable_value.h"
#include "toolkit/export.h"
#include "toolkit/method_call.h"
#include "toolkit/method_result.h"
#include "toolkit/standard_method_codec.h"

namespace toolkit {

class TOOLKIT_EXPORT MethodChannel {
 public:
  using MethodCallHandler = std::function<void(const MethodCall& call, std::unique_ptr<MethodResult> result)>;

  MethodChannel(BinaryMessenger* messenger, std::string name,
                const StandardMethodCodec* codec = &StandardMethodCodec::GetInstance());

  const std::string& name() const { return name_; }

  // A null handler removes the channel's handler.
  void SetMethodCallHandler(MethodCallHandler handler) const;
  // Calls the application's handler; `result` (optional) gets its answer on the
  // platform thread: NotImplemented when the application has no handler.
  void InvokeMethod(const std::string& method, const EncodableValue& arguments = EncodableValue(),
                    std::unique_ptr<MethodResult> result = nullptr) const;

 private:
  BinaryMessenger* messenger_;
  std::string name_;
};

}  // namespace toolkit
