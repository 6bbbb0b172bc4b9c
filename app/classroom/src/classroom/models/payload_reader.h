// Reads the fields of an engine event's parameter map. An absent or null key
// gives nothing; a value of another kind than the field's throws PayloadError,
// which drops the event that carried it.
#pragma once

#include "toolkit/encodable_value.h"

#include <QString>
#include <optional>
#include <stdexcept>

namespace kelvo::classroom {

class PayloadError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class PayloadReader {
public:
  // Throws PayloadError when `payload` is not a map.
  explicit PayloadReader(const toolkit::EncodableValue& payload);

  std::optional<QString> text(const char* key) const;
  // A 32- or 64-bit integer.
  std::optional<qint64> integer(const char* key) const;
  // An integer or a real.
  std::optional<double> number(const char* key) const;
  // A nested map; nothing when absent.
  const toolkit::EncodableValue* map(const char* key) const;

private:
  const toolkit::EncodableValue* find(const char* key) const;
  [[noreturn]] static void wrongKind(const char* key, const char* expected);

  const toolkit::EncodableMap& _map;
};

}  // namespace kelvo::classroom
