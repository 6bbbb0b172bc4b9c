// Answers that a fake peer writes by hand on a request's connection, to try a
// client's bounds: the body with its length announced, in chunks without a
// length (only the bytes tell), or with its length announced but one byte
// every `trickleInterval` until it is out or the client has gone.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QTcpSocket>
#include <chrono>

namespace kelvo::testing {

enum class HandDelivery { announced, chunked, trickle };

inline constexpr std::chrono::milliseconds trickleInterval{100};

// A status 200 answer with `body` of `contentType`, delivered as `how` says.
void writeByHand(QPointer<QTcpSocket> connection, const QByteArray& contentType, const QByteArray& body,
                 HandDelivery how);

}  // namespace kelvo::testing
