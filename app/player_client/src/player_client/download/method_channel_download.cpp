/*
 * Sends the start and stop of a remux task over one method channel and listens to that task's own
 * event channel. The id that start yields ties the parts together: stop sends it back as the task
 * to end, and listenDownloaderEvents appends it to the channel prefix. Starting is asynchronous,
 * so the id is known only once the reply has arrived.
 */
#include "player_client/download/method_channel_download.h"

#include "core/services/app_channels.h"
#include "core/services/decoded_event_channel.h"
#include "toolkit_qt/method_channel.h"

namespace kelvo::player_client {

namespace {

toolkit::app::MethodChannel downloadChannel() {
  return toolkit::app::MethodChannel(AppChannels::messenger(), QString::fromLatin1(MethodChannelDownload::channelName));
}

// The cast to int32 and back tells whether the value fits: 1 survives and goes as int32, while
// 2147483648 wraps to -2147483648, differs and stays int64.
toolkit::EncodableValue integer(int64_t value) {
  return value == int64_t(int32_t(value)) ? toolkit::EncodableValue(int32_t(value)) : toolkit::EncodableValue(value);
}

}  // namespace

MethodChannelDownload& MethodChannelDownload::instance() {
  static MethodChannelDownload channel;
  return channel;
}

QFuture<int64_t> MethodChannelDownload::start(const QString& path, const QString& url) const {
  return downloadChannel()
      .invokeMethod(QStringLiteral("startRemux"), toolkit::EncodableMap{{"url", url.toStdString()},
                                                                        {"start", int32_t{0}},
                                                                        {"end", int32_t{0}},
                                                                        {"key", toolkit::EncodableValue()},
                                                                        {"path", path.toStdString()}})
      .then([](const toolkit::EncodableValue& reply) -> int64_t {
        // The native side answers a task id as int64 and a refusal as int32.
        if (auto id = reply.LongValue()) return *id;
        // LongValue takes both widths, so a refusal of -1 is returned as a value; a reply that is
        // no integer ends the future with this exception.
        throw std::runtime_error("startRemux answered without a task id: " + toolkit::ToDebugString(reply));
      });
}

QFuture<void> MethodChannelDownload::stop(int64_t taskId) const {
  return downloadChannel()
      .invokeMethod(QStringLiteral("stopRemux"), toolkit::EncodableMap{{"taskID", integer(taskId)}})
      .then([](const toolkit::EncodableValue&) {});
}

std::unique_ptr<toolkit::app::EventSubscription> MethodChannelDownload::listenDownloaderEvents(
    int64_t taskId, EventHandler onEvent, ErrorHandler onError) const {
  return listenDecodedEvents<DownloaderEventDecodeError>(
      QString::fromLatin1(eventChannelPrefix) + QString::number(taskId), &decodeDownloaderEvent, std::move(onEvent),
      std::move(onError));
}

}  // namespace kelvo::player_client
