// A camera-cloud device session opened through the player SDK: its calls on
// the SDK channel and its own event channel.
#pragma once

#include "core/services/orvista_session_event.h"
#include "toolkit_qt/event_channel.h"

#include <QFuture>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

enum class ZevoSessionStreamType { main, secondary, third };
QString toWireText(ZevoSessionStreamType type);

class OrvistaSession {
public:
  static constexpr const char* eventChannelPrefix = "com.norvane.hearthnet/zevoplayer/sdk/events#";
  using EventHandler = std::function<void(const OrvistaSessionEvent& event)>;
  // Platform errors of the channel and payloads that do not decode.
  using ErrorHandler = std::function<void(std::exception_ptr error)>;

  explicit OrvistaSession(QString sessionId) : _sessionId(std::move(sessionId)) {}
  virtual ~OrvistaSession() = default;

  const QString& sessionId() const { return _sessionId; }
  // Subscribes to the session's event channel; events stop with the subscription.
  std::unique_ptr<toolkit::app::EventSubscription> listenEvent(EventHandler onEvent, ErrorHandler onError) const;
  QFuture<void> bindTextureId(int64_t textureId) const;
  QFuture<void> verifyOrvistaToken() const;
  QFuture<void> dispose() const;

protected:
  QFuture<toolkit::EncodableValue> call(const char* method, toolkit::EncodableMap arguments = {}) const;

private:
  QString _sessionId;
};

// The live kind: a session that can be played.
class LiveSession : public OrvistaSession {
public:
  using OrvistaSession::OrvistaSession;

  // Absent when the native side answers without an address.
  QFuture<std::optional<QString>> getPlayUrl() const;
  QFuture<void> mediaDataCallbackSwitch() const;
};

}  // namespace kelvo
