// A fake native side on the real messenger: records every method call on the
// channels it serves and answers success, an error, or later on request.
#pragma once

#include "toolkit/encodable_value.h"
#include "toolkit/messenger_hub.h"
#include "toolkit/method_channel.h"
#include "toolkit_qt/qt_task_runner.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelvo::testing {

class RecordingNativeSide {
public:
  struct Call {
    std::string channel;
    std::string method;
    toolkit::EncodableValue arguments;
  };

  // Makes a messenger hub and installs its application end as the app's messenger.
  RecordingNativeSide();
  ~RecordingNativeSide();

  // Records the calls of `channel` and answers them with success (null).
  void serve(const std::string& channel);
  // Keeps the answers of `method` until release().
  void hold(const std::string& channel, const std::string& method);
  void release(const std::string& channel, const std::string& method, const toolkit::EncodableValue& reply = {});
  // Answers `method` with this success value from now on.
  void answer(const std::string& channel, const std::string& method, toolkit::EncodableValue reply);
  // Answers `method` with an error of this code from now on.
  void answerError(const std::string& channel, const std::string& method, const std::string& code);

  const std::vector<Call>& calls() const { return _calls; }
  std::vector<std::string> callNames() const;  // "channel/method"
  const Call* find(const std::string& channel, const std::string& method) const;
  toolkit::BinaryMessenger& native() { return _hub.native(); }

private:
  toolkit::app::QtTaskRunner _runner;
  toolkit::MessengerHub _hub;
  std::vector<std::unique_ptr<toolkit::MethodChannel>> _channels;
  std::vector<Call> _calls;
  std::map<std::string, std::vector<std::unique_ptr<toolkit::MethodResult>>> _held;
  std::map<std::string, bool> _holding;
  std::map<std::string, toolkit::EncodableValue> _answers;
  std::map<std::string, std::string> _errors;
};

}  // namespace kelvo::testing
