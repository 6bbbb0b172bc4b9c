// Escaping of outside texts in log lines.
#include "log_text.h"

#include <cstdio>

namespace zevo_interact_plugin {

std::string EscapeLogText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
    // byte in the comparison below.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\\':
        escaped += "\\\\";
        break;
      case '"':
        escaped += "\\\"";
        break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          // Backslash, x, two digits and the closing NUL: byte 0x1b becomes \x1b.
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02x", byte);
          escaped += hex;
        } else {
          escaped += c;
        }
    }
  }
  return escaped;
}

}  // namespace zevo_interact_plugin
