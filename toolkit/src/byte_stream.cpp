// Little-endian byte access for the codecs.
#include "toolkit/byte_stream.h"

namespace toolkit {
namespace {

// First-byte markers of an encoded size. Values below 254 stand for themselves, which is why a
// one-byte size ends at 253.
constexpr uint8_t kSize16 = 254;
constexpr uint8_t kSize32 = 255;

}  // namespace

void ByteWriter::WriteBytes(const void* data, size_t size) {
  const auto* begin = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), begin, begin + size);
}

// Uses the shortest of three forms, low byte first. 253 is the single byte FD, 254 becomes FE FE
// 00, and 65536 becomes FF 00 00 01 00.
void ByteWriter::WriteSize(size_t size) {
  if (size < kSize16) {
    WriteByte(static_cast<uint8_t>(size));
  } else if (size <= 0xFFFF) {
    WriteByte(kSize16);
    const auto value = static_cast<uint16_t>(size);
    WriteByte(static_cast<uint8_t>(value & 0xFF));
    WriteByte(static_cast<uint8_t>(value >> 8));
  } else {
    WriteByte(kSize32);
    const auto value = static_cast<uint32_t>(size);
    for (int shift = 0; shift < 32; shift += 8) WriteByte(static_cast<uint8_t>(value >> shift));
  }
}

void ByteWriter::WriteAlignment(size_t alignment) {
  while (bytes_.size() % alignment != 0) WriteByte(0);
}

std::optional<uint8_t> ByteReader::ReadByte() {
  if (remaining() < 1) return std::nullopt;
  return message_[position_++];
}

// All or nothing: when too few bytes remain, neither the output nor the position changes.
bool ByteReader::ReadBytes(void* out, size_t size) {
  if (remaining() < size) return false;
  if (size > 0) std::memcpy(out, message_.data() + position_, size);
  position_ += size;
  return true;
}

// Reads the forms WriteSize produces. The result is not compared with the bytes that remain, so a
// caller must do that before relying on it.
std::optional<uint32_t> ByteReader::ReadSize() {
  const auto first = ReadByte();
  if (!first) return std::nullopt;
  if (*first < kSize16) return *first;
  uint8_t raw[4] = {};
  const size_t width = *first == kSize16 ? 2 : 4;
  if (!ReadBytes(raw, width)) return std::nullopt;
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= static_cast<uint32_t>(raw[i]) << (8 * i);
  return value;
}

bool ByteReader::ReadAlignment(size_t alignment) {
  // Mirrors the writer's padding, counted from the start of the message. At position 5 with
  // alignment 8 it skips 3 bytes; at position 8 the outer remainder turns 8 into 0.
  const size_t padding = (alignment - position_ % alignment) % alignment;
  if (remaining() < padding) return false;
  position_ += padding;
  return true;
}

}  // namespace toolkit
