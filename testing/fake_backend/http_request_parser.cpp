/*
 * Assembles a request from bytes that arrive in pieces of any size. feed() gathers them in
 * _buffer, parses the head once its blank line is there, then waits for the announced body length;
 * _headDone keeps later calls from parsing the head again. The request is complete to read once
 * feed() has returned State::complete.
 */
#include "http_request_parser.h"

#include <QUrl>

namespace kelvo::testing {

namespace {
// One mebibyte, checked against what is buffered: head and body together at first, the body alone
// once the head has been removed.
constexpr qsizetype maxRequest = 1 << 20;
}

HttpRequestParser::State HttpRequestParser::feed(const QByteArray& bytes) {
  _buffer += bytes;
  if (_buffer.size() > maxRequest) return State::invalid;
  if (!_headDone) {
    const qsizetype end = _buffer.indexOf("\r\n\r\n");
    if (end < 0) return State::incomplete;
    const QList<QByteArray> lines = _buffer.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3) return State::invalid;
    _request.method = requestLine[0];
    _request.path = QUrl(QString::fromUtf8(requestLine[1])).path();
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      // Refuses a line without a colon as well as one with an empty name.
      if (colon <= 0) return State::invalid;
      _request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    bool ok = true;
    _bodyLength = _request.headers.value("content-length", "0").toLongLong(&ok);
    if (!ok || _bodyLength < 0) return State::invalid;
    // The 4 is the length of the blank-line separator; from here on the buffer starts at the body.
    _buffer.remove(0, end + 4);
    _headDone = true;
  }
  if (_buffer.size() < _bodyLength) return State::incomplete;
  _request.body = _buffer.left(_bodyLength);
  _request.form = decodeForm(_request.body);
  return State::complete;
}

QList<QPair<QString, QString>> HttpRequestParser::decodeForm(const QByteArray& body) {
  QList<QPair<QString, QString>> form;
  for (const QByteArray& pair : body.split('&')) {
    if (pair.isEmpty()) continue;
    const qsizetype equals = pair.indexOf('=');
    QByteArray key = equals < 0 ? pair : pair.left(equals);
    QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
    // In a form body "+" stands for a blank; a literal plus arrives as %2B.
    key.replace('+', ' ');
    value.replace('+', ' ');
    form.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                 QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
  }
  return form;
}

}  // namespace kelvo::testing
