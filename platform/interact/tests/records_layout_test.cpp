// The records' fields sit at the byte offsets of the library's binary
// interface: bytes written at an offset read back through the field.
#include <gtest/gtest.h>

#include <cstring>

#include "zevo_interact/interact_types.h"

namespace zevo_interact_test {
namespace {

using namespace ZEVO::INTERACT;

// Checks record layouts by copying a value's raw bytes into a zeroed record at a fixed offset and
// reading the named field back. A field that has moved would read zeros or only part of the value,
// and the expectation would fail. The size checks also catch padding or members added at the end
// of a record.
template <typename Record, typename Value>
Record WithBytesAt(size_t offset, Value value) {
  Record record{};
  std::memcpy(reinterpret_cast<unsigned char*>(&record) + offset, &value, sizeof value);
  return record;
}

TEST(RecordsLayout, FieldsReadWhatWasWrittenAtTheirOffsets) {
  EXPECT_EQ(sizeof(DeviceInfo), 1024u);
  EXPECT_EQ(WithBytesAt<DeviceInfo>(512, 'n').name[0], 'n');

  EXPECT_EQ(sizeof(VideoFrameInfo), 64u);
  EXPECT_EQ(WithBytesAt<VideoFrameInfo>(4, int32_t{640}).width, 640);
  EXPECT_EQ(WithBytesAt<VideoFrameInfo>(8, int32_t{360}).height, 360);
  const uint8_t pixel = 7;
  EXPECT_EQ(WithBytesAt<VideoFrameInfo>(24, &pixel).data, &pixel);

  EXPECT_EQ(sizeof(ScreenCaptureSourceInfo), 1104u);
  // The value 2^40 does not fit in 32 bits, so this also shows that the id is a full 64-bit field.
  EXPECT_EQ(WithBytesAt<ScreenCaptureSourceInfo>(8, int64_t{1} << 40).id, int64_t{1} << 40);
  EXPECT_EQ(WithBytesAt<ScreenCaptureSourceInfo>(16, 'w').name[0], 'w');
  // The thumbnail starts at 1040 and its width lies 4 bytes into VideoFrameInfo, as checked above.
  // Its 64 bytes end at 1104, the size of the whole record.
  EXPECT_EQ(WithBytesAt<ScreenCaptureSourceInfo>(1040 + 4, int32_t{320}).thumbnail.width, 320);

  EXPECT_EQ(sizeof(AudioVolumeInfo), 132u);
  EXPECT_EQ(WithBytesAt<AudioVolumeInfo>(0, 'u').uid[0], 'u');
  // The volume takes the last four of the 132 bytes, which leaves 128 for the uid in front.
  EXPECT_EQ(WithBytesAt<AudioVolumeInfo>(128, int32_t{200}).volume, 200);

  const char* text = "{}";
  EXPECT_EQ(WithBytesAt<LocalVideoStats>(0, int32_t{400}).bitrate, 400);
  EXPECT_EQ(WithBytesAt<LocalVideoStats>(4, int32_t{15}).frameRate, 15);
  EXPECT_EQ(WithBytesAt<LocalVideoStats>(12, int32_t{640}).width, 640);
  EXPECT_EQ(WithBytesAt<LocalVideoStats>(16, int32_t{360}).height, 360);
  // Addresses are compared here, not characters. The length follows at 32, so the layout counts on
  // eight-byte pointers.
  EXPECT_EQ(WithBytesAt<LocalVideoStats>(24, text).statsJson, text);
  EXPECT_EQ(WithBytesAt<LocalVideoStats>(32, int32_t{2}).statsJsonLength, 2);

  EXPECT_EQ(WithBytesAt<RemoteVideoStats>(0, 'u').uid[0], 'u');
  EXPECT_EQ(WithBytesAt<RemoteVideoStats>(132, int32_t{640}).width, 640);
  EXPECT_EQ(WithBytesAt<RemoteVideoStats>(136, int32_t{360}).height, 360);
  EXPECT_EQ(WithBytesAt<RemoteVideoStats>(140, int32_t{400}).bitrate, 400);
  EXPECT_EQ(WithBytesAt<RemoteVideoStats>(144, int32_t{15}).frameRate, 15);
  EXPECT_EQ(WithBytesAt<RemoteVideoStats>(160, text).statsJson, text);
  EXPECT_EQ(WithBytesAt<RemoteVideoStats>(168, int32_t{2}).statsJsonLength, 2);
}

}  // namespace
}  // namespace zevo_interact_test
