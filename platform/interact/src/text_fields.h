// Texts into the fixed-size text fields of the library's records.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace ZEVO::INTERACT {

// Copies `text` NUL-terminated into `field`, cut at a character boundary when
// it does not fit; the rest of the field is zeroed.
template <size_t N>
void CopyTextField(char (&field)[N], std::string_view text) {
  size_t length = text.size() < N ? text.size() : N - 1;
  // Never end inside a UTF-8 sequence: step back over continuation bytes.
  if (length < text.size()) {
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xc0) == 0x80) --length;
  }
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), length);
}

}  // namespace ZEVO::INTERACT
