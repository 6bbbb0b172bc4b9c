// The outcome of a backend call; failed calls carry one as their exception.
#pragma once

#include "core/models/json_fields.h"

#include <QString>

namespace kelvo {

struct ResponseData {
  QString msg;
  QString code;
  Json data;

  QString toString() const;
};

// Transport failures of the backend client.
enum class ClientError { other, connectTimeout, sendTimeout, badStatus, cancelled, receiveTimeout };
ResponseData responseFor(ClientError error);

// A reply body that is not the backend's JSON envelope.
class BackendFormatError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

}  // namespace kelvo
