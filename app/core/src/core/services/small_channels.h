// Clients of the channels whose native side belongs to the mobile editions:
// system volume, update and interrupt.
#pragma once

#include <QFuture>
#include <QString>
#include <functional>

namespace kelvo {

class VantroVolume {
public:
  static constexpr const char* channelName = "com.quillet.vantro_volume";
  static QFuture<void> enableUI();
  // Sends {"vol": volume, "type": 3}; the native side answers the volume set.
  static QFuture<double> set(double volume);
};

class UpdateChannel {
public:
  static constexpr const char* channelName = "update_channel";
  // Sends "update" without waiting and completes with true at once.
  static QFuture<bool> update();
};

class InterruptChannel {
public:
  static constexpr const char* channelName = "interrupt_Channel";
  // Installs the handler of the texts the native side sends; null removes it.
  static void receiveMessage(std::function<void(const QString&)> handler);
};

}  // namespace kelvo
