// Start-up of the tools library: the configuration record and Init.
//
//   ZEVO::ZEVOSdk::ZEVOSdkConfig config{};          // zero-filled
//   std::snprintf(config.logFolder, sizeof config.logFolder, "%s", folder.c_str());
//   ZEVO::ZEVOSdk::Init(&config);
//
// The record's layout is fixed (744 bytes, offsets below): callers in other
// libraries fill it byte for byte. Text fields are zero-terminated when they
// are shorter than their field; Init reads at most the field's size, so a
// field filled to the last byte is read whole and never past its end.
#pragma once

#include <cstddef>

#include "zevo_tools/export.h"

namespace ZEVO::ZEVOSdk {

struct ZEVOSdkConfig {
  char productName[64];  // offset 0
  char appVersion[32];   // offset 64
  char serviceName[64];  // offset 96
  char logFolder[260];   // offset 160: the folder for the log files
  char appId[64];        // offset 420
  char reserved[260];    // offset 484: zero
};

static_assert(sizeof(ZEVOSdkConfig) == 744);
static_assert(offsetof(ZEVOSdkConfig, productName) == 0);
static_assert(offsetof(ZEVOSdkConfig, appVersion) == 64);
static_assert(offsetof(ZEVOSdkConfig, serviceName) == 96);
static_assert(offsetof(ZEVOSdkConfig, logFolder) == 160);
static_assert(offsetof(ZEVOSdkConfig, appId) == 420);
static_assert(offsetof(ZEVOSdkConfig, reserved) == 484);

// Reads the record during the call only. Creates the log folder with its
// missing parents (owner-only access), opens "zevo_tools_YYYYMMDD_HHMMSS.log"
// in it and sends every later line there. Backslashes in the folder count as
// separators, as in the Windows-shaped paths some callers build. Returns false,
// and logging goes on where it went before, when the record is null, the
// folder is empty or the folder or file cannot be made. Calling it again
// moves logging to the new file.
ZEVO_TOOLS_EXPORT bool Init(const ZEVOSdkConfig* config);

}  // namespace ZEVO::ZEVOSdk
