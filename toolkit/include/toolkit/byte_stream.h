// Little-endian writer and bounds-checked reader over one whole message; the
// position (and so the alignment of typed data) counts from the message start.
//
//   toolkit::ByteWriter out;  out.WriteByte(7);  out.WriteSize(3);
//   toolkit::ByteReader in(out.bytes());  std::optional<uint8_t> b = in.ReadByte();
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "toolkit/export.h"

namespace toolkit {

class TOOLKIT_EXPORT ByteWriter {
 public:
  void WriteByte(uint8_t byte) { bytes_.push_back(byte); }
  void WriteBytes(const void* data, size_t size);
  // 0-253 in one byte, then 254 + uint16, then 255 + uint32.
  void WriteSize(size_t size);
  // Pads with zero bytes up to the next multiple of `alignment`.
  void WriteAlignment(size_t alignment);

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

class TOOLKIT_EXPORT ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> message) : message_(message) {}

  std::optional<uint8_t> ReadByte();
  // Copies `size` bytes into `out`; fails without reading when fewer remain.
  bool ReadBytes(void* out, size_t size);
  std::optional<uint32_t> ReadSize();
  bool ReadAlignment(size_t alignment);

  size_t remaining() const { return message_.size() - position_; }
  bool AtEnd() const { return position_ == message_.size(); }

 private:
  std::span<const uint8_t> message_;
  size_t position_ = 0;
};

}  // namespace toolkit
