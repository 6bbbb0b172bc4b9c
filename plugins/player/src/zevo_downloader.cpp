// Remux tasks: start, stop and their events.
#include "zevo_downloader.h"

#include <string>

#include "plugin_arguments/argument_getters.h"

namespace zevo_player_plugin {

namespace {

// Runs one remux through a container-convert object and reports on it over a channel named after
// the task id. Start creates and configures the object, whose callbacks arrive on the remux
// thread; these only post through the relay, which comes back on the platform thread in
// DeliverEvent and goes out through the event stream. Stop ends the work and releases the object.
constexpr const char* kEventChannelPrefix = "com.norvane.hearthnet/zevoplayer/download/events#";
// The decryption flavour of the lesson service's recorded streams.
constexpr int32_t kKeyType = 2;

}  // namespace

ZEVODownloader::ZEVODownloader(toolkit::BinaryMessenger* messenger, Relay relay, int64_t task_id)
    : events_(messenger, kEventChannelPrefix + std::to_string(task_id), EventStream::Before::kKeepUntilFirstListen),
      relay_(std::move(relay)) {}

ZEVODownloader::~ZEVODownloader() { Stop(); }

bool ZEVODownloader::Start(const toolkit::EncodableMap& arguments) {
  using plugin_arguments::GetIntArg;
  using plugin_arguments::GetStringArg;
  if (convert_ != nullptr) return false;
  convert_ = CreateContainerObj();
  // After a failed create() the object stays in convert_, so Stop must still follow to release it.
  if (convert_ == nullptr || convert_->create() != 0) return false;
  const std::string url = GetStringArg(arguments, "url");
  const std::string path = GetStringArg(arguments, "path");
  const std::string key = GetStringArg(arguments, "key");
  const int64_t start = GetIntArg(arguments, "start");
  const int64_t end = GetIntArg(arguments, "end");
  // Set before startRemux so that the earliest callbacks already have a receiver.
  convert_->setMsgCallback(this, reinterpret_cast<int64_t>(this));
  return convert_->startRemux(url.c_str(), start, end, key.c_str(), kKeyType, path.c_str()) == 0;
}

void ZEVODownloader::Stop() {
  // Makes Stop repeatable: the destructor calls it again after an explicit stop.
  if (convert_ == nullptr) return;
  // Joins the remux thread first: no callback runs once the object is released.
  convert_->stopRemux();
  convert_->close();
  convert_->releaseContainer();
  convert_ = nullptr;
}

void ZEVODownloader::DeliverEvent(const toolkit::EncodableValue& event) { events_.Send(event); }

void ZEVODownloader::onRemuxProgress(int32_t progress, int64_t /*user*/) {
  relay_.Post({{"event", "progressChanged"}, {"progress", progress}});
}

void ZEVODownloader::onRemuxComplete(int32_t code, int64_t /*user*/) {
  relay_.Post({{"event", "completion"}, {"success", code == 0}});
}

}  // namespace zevo_player_plugin
