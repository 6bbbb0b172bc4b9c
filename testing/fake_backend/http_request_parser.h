// Collects one HTTP/1.1 request (head and Content-Length body) from a stream.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

namespace kelvo::testing {

struct HttpRequest {
  QByteArray method;
  QString path;
  QHash<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
  QList<QPair<QString, QString>> form;    // the body decoded as a URL-encoded form
};

class HttpRequestParser {
public:
  enum class State { incomplete, complete, invalid };
  State feed(const QByteArray& bytes);
  const HttpRequest& request() const { return _request; }

  static QList<QPair<QString, QString>> decodeForm(const QByteArray& body);

private:
  QByteArray _buffer;
  bool _headDone = false;
  qsizetype _bodyLength = 0;
  HttpRequest _request;
};

}  // namespace kelvo::testing
