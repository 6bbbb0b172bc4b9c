/*
 * Stands in for the platform end of the method channels, so that tests can see what the
 * application calls and choose the replies. serve() registers a handler that logs each call and
 * then picks its reply from maps keyed "channel/method". hold(), answer() and answerError() fill
 * those maps and can be called before or after serve(), because the handler looks them up at each
 * call.
 */
#include "recording_native_side.h"

#include "core/services/app_channels.h"

namespace kelvo::testing {

RecordingNativeSide::RecordingNativeSide() : _hub(_runner) { AppChannels::setMessenger(&_hub.application()); }

RecordingNativeSide::~RecordingNativeSide() {
  // Calls still held are completed here, so their callers get a reply even if the test never
  // released them.
  for (auto& [key, results] : _held) {
    for (auto& result : results) result->Success();
  }
  // Uninstalls the messenger only if it is still this one; a messenger installed later stays.
  if (&AppChannels::messenger() == &_hub.application()) AppChannels::setMessenger(nullptr);
}

void RecordingNativeSide::serve(const std::string& channel) {
  auto methodChannel = std::make_unique<toolkit::MethodChannel>(&_hub.native(), channel);
  methodChannel->SetMethodCallHandler([this, channel](const toolkit::MethodCall& call,
                                                      std::unique_ptr<toolkit::MethodResult> result) {
    const std::string key = channel + "/" + call.method_name();
    _calls.push_back({channel, call.method_name(), call.arguments()});
    // The call is logged before this point, so held calls show up in calls() as well. Holding
    // comes before an error, and an error before an answer: with both answerError() and answer()
    // set for a method, the error is sent.
    if (_holding[key]) {
      _held[key].push_back(std::move(result));
      return;
    }
    if (const auto error = _errors.find(key); error != _errors.end()) {
      result->Error(error->second, "refused by the test");
      return;
    }
    const auto answer = _answers.find(key);
    result->Success(answer == _answers.end() ? toolkit::EncodableValue() : answer->second);
  });
  _channels.push_back(std::move(methodChannel));
}

void RecordingNativeSide::hold(const std::string& channel, const std::string& method) {
  _holding[channel + "/" + method] = true;
}

// Holding ends before the replies go out, so a call made in response is answered at once. `reply`
// reaches only the calls that waited; later ones get what answer() or answerError() set, or null.
void RecordingNativeSide::release(const std::string& channel, const std::string& method,
                                  const toolkit::EncodableValue& reply) {
  const std::string key = channel + "/" + method;
  _holding[key] = false;
  for (auto& result : _held[key]) result->Success(reply);
  _held[key].clear();
}

void RecordingNativeSide::answer(const std::string& channel, const std::string& method, toolkit::EncodableValue reply) {
  _answers[channel + "/" + method] = std::move(reply);
}

void RecordingNativeSide::answerError(const std::string& channel, const std::string& method, const std::string& code) {
  _errors[channel + "/" + method] = code;
}

std::vector<std::string> RecordingNativeSide::callNames() const {
  std::vector<std::string> names;
  for (const Call& call : _calls) names.push_back(call.channel + "/" + call.method);
  return names;
}

// Gives the first matching call, or null if there is none. The pointer is into the vector of
// calls, so don't keep it across further calls, which may move the elements.
const RecordingNativeSide::Call* RecordingNativeSide::find(const std::string& channel, const std::string& method) const {
  for (const Call& call : _calls) {
    if (call.channel == channel && call.method == method) return &call;
  }
  return nullptr;
}

}  // namespace kelvo::testing
