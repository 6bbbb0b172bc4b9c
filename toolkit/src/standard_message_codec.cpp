// Encoding and checked decoding of the standard wire format.
#include "toolkit/standard_message_codec.h"

#include <bit>
#include <string>
#include <type_traits>

#include "toolkit/byte_stream.h"

namespace toolkit {
namespace {

// Numbers are copied as they lie in memory; the wire format is little-endian.
static_assert(std::endian::native == std::endian::little);

// Each encoded value starts with one of these bytes. Write, Read and the peer must agree on them,
// so the numbers cannot be reassigned.
enum Type : uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kLargeInt = 5,
  kFloat64 = 6,
  kString = 7,
  kUInt8List = 8,
  kInt32List = 9,
  kInt64List = 10,
  kFloat64List = 11,
  kList = 12,
  kMap = 13,
};

// The layout is type byte, element count, alignment if the elements are wider than a byte, then
// the raw elements. The int32 list {1, 2} gets type 9, count 2 and, after the alignment, 8 bytes
// of data. ReadTypedList must take the same steps in the same order.
template <typename T>
void WriteTypedList(ByteWriter& writer, Type type, const std::vector<T>& items) {
  writer.WriteByte(type);
  writer.WriteSize(items.size());
  if constexpr (sizeof(T) > 1) writer.WriteAlignment(sizeof(T));
  writer.WriteBytes(items.data(), items.size() * sizeof(T));
}

// Works depth first: a list or map writes its count, then recurses into its items. There is no end
// marker, so the reader depends on the counts to know where a container stops.
void Write(ByteWriter& writer, const EncodableValue& value) {
  std::visit(
      [&writer](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          writer.WriteByte(kNull);
        } else if constexpr (std::is_same_v<T, bool>) {
          writer.WriteByte(x ? kTrue : kFalse);
        } else if constexpr (std::is_same_v<T, int32_t>) {
          writer.WriteByte(kInt32);
          // For example, 42 becomes the five bytes 3, 42, 0, 0, 0.
          writer.WriteBytes(&x, sizeof x);
        } else if constexpr (std::is_same_v<T, int64_t>) {
          writer.WriteByte(kInt64);
          writer.WriteBytes(&x, sizeof x);
        } else if constexpr (std::is_same_v<T, double>) {
          writer.WriteByte(kFloat64);
          // A single double is aligned but a single int64_t is not. The kFloat64 case of Read
          // makes the matching step; dropping either one would shift what follows.
          writer.WriteAlignment(8);
          writer.WriteBytes(&x, sizeof x);
        } else if constexpr (std::is_same_v<T, std::string>) {
          writer.WriteByte(kString);
          writer.WriteSize(x.size());
          writer.WriteBytes(x.data(), x.size());
        } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
          WriteTypedList(writer, kUInt8List, x);
        } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
          WriteTypedList(writer, kInt32List, x);
        } else if constexpr (std::is_same_v<T, std::vector<int64_t>>) {
          WriteTypedList(writer, kInt64List, x);
        } else if constexpr (std::is_same_v<T, std::vector<double>>) {
          WriteTypedList(writer, kFloat64List, x);
        } else if constexpr (std::is_same_v<T, EncodableList>) {
          writer.WriteByte(kList);
          writer.WriteSize(x.size());
          for (const EncodableValue& item : x) Write(writer, item);
        } else {
          // A new alternative in the value type ends up here and stops the build until it gets its
          // own branch.
          static_assert(std::is_same_v<T, EncodableMap>);
          writer.WriteByte(kMap);
          writer.WriteSize(x.size());
          for (const auto& [key, item] : x) {
            Write(writer, key);
            Write(writer, item);
          }
        }
      },
      value.variant());
}

// Copies into a local, so the number may lie at an unaligned place in the message. Too few bytes
// yield no value.
template <typename T>
std::optional<EncodableValue> ReadScalar(ByteReader& reader) {
  T value{};
  if (!reader.ReadBytes(&value, sizeof value)) return std::nullopt;
  return EncodableValue(value);
}

template <typename T>
std::optional<EncodableValue> ReadTypedList(ByteReader& reader) {
  const auto count = reader.ReadSize();
  if (!count) return std::nullopt;
  if constexpr (sizeof(T) > 1) {
    if (!reader.ReadAlignment(sizeof(T))) return std::nullopt;
  }
  // The size is checked against what is left before anything is allocated, so
  // a forged count cannot ask for gigabytes.
  const size_t bytes = static_cast<size_t>(*count) * sizeof(T);
  // The count is in elements: 3 items of int32_t need 12 bytes. After this check ReadBytes cannot
  // run short, so its result is not looked at.
  if (reader.remaining() < bytes) return std::nullopt;
  std::vector<T> items(*count);
  reader.ReadBytes(items.data(), bytes);
  return EncodableValue(std::move(items));
}

// Reads one value and leaves the reader just behind it. depth is the number of containers around
// the value; lists and maps are refused once it reaches kMaxDepth, which bounds the recursion,
// while other values are still accepted there. A failure inside a container fails the whole value,
// so no partial list or map is returned.
std::optional<EncodableValue> Read(ByteReader& reader, int depth) {
  const auto type = reader.ReadByte();
  if (!type) return std::nullopt;
  switch (*type) {
    case kNull:
      return EncodableValue();
    case kTrue:
      return EncodableValue(true);
    case kFalse:
      return EncodableValue(false);
    case kInt32:
      return ReadScalar<int32_t>(reader);
    case kInt64:
      return ReadScalar<int64_t>(reader);
    case kFloat64:
      if (!reader.ReadAlignment(8)) return std::nullopt;
      return ReadScalar<double>(reader);
    case kString: {
      const auto size = reader.ReadSize();
      // Checked before the string is allocated, so a large size in a short message costs nothing.
      // Size 0 passes and gives an empty string.
      if (!size || reader.remaining() < *size) return std::nullopt;
      std::string text(*size, '\0');
      reader.ReadBytes(text.data(), text.size());
      return EncodableValue(std::move(text));
    }
    case kUInt8List:
      return ReadTypedList<uint8_t>(reader);
    case kInt32List:
      return ReadTypedList<int32_t>(reader);
    case kInt64List:
      return ReadTypedList<int64_t>(reader);
    case kFloat64List:
      return ReadTypedList<double>(reader);
    case kList: {
      if (depth >= StandardMessageCodec::kMaxDepth) return std::nullopt;
      const auto count = reader.ReadSize();
      // Every element takes at least one byte.
      if (!count || reader.remaining() < *count) return std::nullopt;
      // No reserve: nested lists could each claim the whole remainder; the
      // list grows only with elements that really decode.
      EncodableList items;
      for (uint32_t i = 0; i < *count; ++i) {
        auto item = Read(reader, depth + 1);
        if (!item) return std::nullopt;
        items.push_back(std::move(*item));
      }
      return EncodableValue(std::move(items));
    }
    case kMap: {
      if (depth >= StandardMessageCodec::kMaxDepth) return std::nullopt;
      const auto count = reader.ReadSize();
      // An entry needs at least two bytes, one for the key and one for the value: with 5 bytes
      // left, a count of 2 passes and 3 fails. Halving the remainder avoids the overflow that
      // doubling the count could cause.
      if (!count || reader.remaining() / 2 < *count) return std::nullopt;
      EncodableMap entries;
      for (uint32_t i = 0; i < *count; ++i) {
        auto key = Read(reader, depth + 1);
        if (!key) return std::nullopt;
        auto item = Read(reader, depth + 1);
        if (!item) return std::nullopt;
        // If a key occurs twice, the later value wins, and the map ends up with fewer entries than
        // the count says.
        entries.insert_or_assign(std::move(*key), std::move(*item));
      }
      return EncodableValue(std::move(entries));
    }
    case kLargeInt:  // Legacy big integers are not produced by any peer of ours; refused.
    default:
      return std::nullopt;
  }
}

}  // namespace

std::vector<uint8_t> StandardMessageCodec::Encode(const EncodableValue& value) {
  ByteWriter writer;
  Write(writer, value);
  return writer.Take();
}

// The message must hold exactly one value: an empty message fails on the type byte, and bytes left
// over after the value fail the AtEnd test.
std::optional<EncodableValue> StandardMessageCodec::Decode(std::span<const uint8_t> message) {
  ByteReader reader(message);
  auto value = Read(reader, 0);
  if (!value || !reader.AtEnd()) return std::nullopt;
  return value;
}

void StandardMessageCodec::WriteValue(ByteWriter& writer, const EncodableValue& value) { Write(writer, value); }

// Does not ask for the end of the input, so StandardMethodCodec can read several values in a row
// from one reader and test for the end itself.
std::optional<EncodableValue> StandardMessageCodec::ReadValue(ByteReader& reader) { return Read(reader, 0); }

}  // namespace toolkit
