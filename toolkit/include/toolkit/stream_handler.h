// What an event channel does when the application starts or stops listening.
//
//   channel.SetStreamHandler(std::make_unique<toolkit::StreamHandlerFunctions>(
//       [this](const toolkit::EncodableValue& arguments, std::unique_ptr<toolkit::EventSink> sink)
//           -> std::optional<toolkit::StreamHandlerError> { sink_ = std::move(sink); return std::nullopt; },
//       [this](const toolkit::EncodableValue& arguments) -> std::optional<toolkit::StreamHandlerError> {
//         sink_.reset(); return std::nullopt; }));
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/encodable_value.h"
#include "toolkit/event_sink.h"
#include "toolkit/export.h"

namespace toolkit {

struct TOOLKIT_EXPORT StreamHandlerError {
  std::string code;
  std::string message;
  EncodableValue details;
};

class TOOLKIT_EXPORT StreamHandler {
 public:
  virtual ~StreamHandler() = default;
  // An error refuses the subscription; the sink then does nothing.
  virtual std::optional<StreamHandlerError> OnListen(const EncodableValue& arguments,
                                                     std::unique_ptr<EventSink> events) = 0;
  virtual std::optional<StreamHandlerError> OnCancel(const EncodableValue& arguments) = 0;
};

class TOOLKIT_EXPORT StreamHandlerFunctions final : public StreamHandler {
 public:
  using ListenHandler =
      std::function<std::optional<StreamHandlerError>(const EncodableValue& arguments, std::unique_ptr<EventSink>)>;
  using CancelHandler = std::function<std::optional<StreamHandlerError>(const EncodableValue& arguments)>;

  StreamHandlerFunctions(ListenHandler on_listen, CancelHandler on_cancel)
      : on_listen_(std::move(on_listen)), on_cancel_(std::move(on_cancel)) {}

  std::optional<StreamHandlerError> OnListen(const EncodableValue& arguments,
                                             std::unique_ptr<EventSink> events) override {
    return on_listen_ ? on_listen_(arguments, std::move(events)) : std::nullopt;
  }
  std::optional<StreamHandlerError> OnCancel(const EncodableValue& arguments) override {
    return on_cancel_ ? on_cancel_(arguments) : std::nullopt;
  }

 private:
  ListenHandler on_listen_;
  CancelHandler on_cancel_;
};

}  // namespace toolkit
