// One request as a fake peer sees it and the answer it gives.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

namespace kelvo::testing {

struct FakeHttpRequest {
  QByteArray method;
  QString path;
  QUrlQuery query;
  QList<QPair<QByteArray, QByteArray>> headers;  // names in lower case
  QByteArray body;

  // The first value of the header `name` (any case), empty when absent.
  QByteArray header(const QByteArray& name) const;
  // The body read as a URL-encoded form; "+" stands for a blank.
  QList<QPair<QString, QString>> form() const;
};

struct FakeHttpResponse {
  int status = 200;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;

  static FakeHttpResponse json(const QByteArray& body, int status = 200);
};

}  // namespace kelvo::testing
