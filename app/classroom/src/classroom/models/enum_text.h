// How the room's enumerations print in log lines ("StreamType.audioOnly") and
// how an index that crossed the channel, the wire or the cache file is read back.
#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace kelvo::classroom {

// Specialised beside each enumeration: `type` is its name, `values` the names
// of its values in index order.
template<class E>
struct EnumNames;

template<class E>
QString valueName(E value) {
  const auto index = static_cast<std::size_t>(value);
  const auto& names = EnumNames<E>::values;
  if (index >= names.size()) return QString::number(static_cast<long long>(value));
  return QString::fromLatin1(names[index].data(), static_cast<qsizetype>(names[index].size()));
}

template<class E>
QString printed(E value) {
  const std::string_view type = EnumNames<E>::type;
  return QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size())) + QLatin1Char('.') + valueName(value);
}

// The value at `index`, or nothing when the index is outside the enumeration.
template<class E>
std::optional<E> enumFromIndex(long long index) {
  if (index < 0 || static_cast<std::size_t>(index) >= EnumNames<E>::values.size()) return std::nullopt;
  return static_cast<E>(index);
}

}  // namespace kelvo::classroom
