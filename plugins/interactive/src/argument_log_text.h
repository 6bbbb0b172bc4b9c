// The argument map as the plug-in's call line shows it:
//
//   [Plugin] setClientRole: {"clientRole": "1"}
//
// Entries in key order as {"key": "value", ...}: a text as itself (escaped,
// log_text.h), a 32-bit integer in decimal, a double with six decimals, a
// boolean as 1 or 0, anything else as unconvert. The values of "appKey" and
// "userSign" are secrets and shown as ***.
#pragma once

#include <string>

#include "toolkit/encodable_value.h"

namespace zevo_interact_plugin {

std::string ArgumentsToLogText(const toolkit::EncodableMap& arguments);

}  // namespace zevo_interact_plugin
