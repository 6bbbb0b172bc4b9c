// The backend's reply envelope: errno, errmsg and data.
#pragma once

#include "core/models/json_fields.h"

#include <QByteArray>
#include <QString>

namespace kelvo {

struct ReplyEnvelope {
  QString code;  // the text form of errno ("null" when absent)
  QString msg;   // the text form of errmsg
  Json data;     // null when absent

  // Throws BackendFormatError for a body that is not a JSON object.
  static ReplyEnvelope parse(const QByteArray& body);
};

}  // namespace kelvo
