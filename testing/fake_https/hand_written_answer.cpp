/*
 * Writes raw HTTP/1.1 answers straight to a socket, past the responder that would normally frame
 * them. Announced and chunked bodies are queued at once, while a trickled one is fed out by a
 * timer that removes itself.
 */
#include "hand_written_answer.h"

#include <QTimer>
#include <memory>

namespace kelvo::testing {

void writeByHand(QPointer<QTcpSocket> connection, const QByteArray& contentType, const QByteArray& body,
                 HandDelivery how) {
  if (!connection) return;
  const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\n";
  if (how == HandDelivery::chunked) {
    connection->write(head + "Transfer-Encoding: chunked\r\n\r\n");
    constexpr qsizetype piece = 64 * 1024;
    for (qsizetype at = 0; at < body.size(); at += piece) {
      const QByteArray part = body.mid(at, piece);
      // A chunk is its size in hex, a line break, the bytes and another line break. A body of
      // 100000 bytes goes out as chunks of 10000 and 86a0, that is 65536 and 34464 bytes.
      connection->write(QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n");
    }
    // The chunk of size zero ends the body; without it the client would go on waiting.
    connection->write("0\r\n\r\n");
    return;
  }
  connection->write(head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
  if (how == HandDelivery::announced) {
    connection->write(body);
    return;
  }
  // The drip ends with the connection it writes to.
  auto* drip = new QTimer(connection.data());
  // The position lives outside the lambda, whose own copies are constant.
  auto sent = std::make_shared<qsizetype>(0);
  QObject::connect(drip, &QTimer::timeout, drip, [drip, connection, body, sent] {
    // After the last byte the timer fires once more and ends here; an empty body ends on the first
    // tick.
    if (!connection || connection->state() != QAbstractSocket::ConnectedState || *sent >= body.size()) {
      drip->stop();
      drip->deleteLater();
      return;
    }
    connection->write(body.mid((*sent)++, 1));
  });
  drip->start(trickleInterval);
}

}  // namespace kelvo::testing
