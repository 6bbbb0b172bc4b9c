// One remux task of the download channel: a container-convert object and the
// task's event channel.
#pragma once

#include <cstdint>
#include <memory>

#include "event_stream.h"
#include "platform_event_relay.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/encodable_value.h"
#include "zevo_player/zevo_container_convert.h"

namespace zevo_player_plugin {

class ZEVODownloader final : public ZEVO::CONTAINER::ZEVOContainerConvertMsgCallback {
 public:
  using Relay = PlatformEventRelay<ZEVODownloader>;

  // Registers the task's event channel (platform thread).
  ZEVODownloader(toolkit::BinaryMessenger* messenger, Relay relay, int64_t task_id);
  // Stops first when Stop was not called.
  virtual ~ZEVODownloader();
  ZEVODownloader(const ZEVODownloader&) = delete;
  ZEVODownloader& operator=(const ZEVODownloader&) = delete;

  // Starts remuxing "url" into "path"; false when refused.
  bool Start(const toolkit::EncodableMap& arguments);
  // Cancels a running remux (no completion follows) and releases the object.
  void Stop();

  // Platform thread. Events that arrive before the application has listened
  // for the first time wait for it: the application can only subscribe after
  // the start has been answered, and a quick failure must not be lost.
  void DeliverEvent(const toolkit::EncodableValue& event);

  // Engine's remux thread.
  void onRemuxProgress(int32_t progress, int64_t user) override;
  void onRemuxComplete(int32_t code, int64_t user) override;

 private:
  EventStream events_;
  ZEVO::CONTAINER::ZEVOContainerConvert* convert_ = nullptr;
  const Relay relay_;
};

}  // namespace zevo_player_plugin
