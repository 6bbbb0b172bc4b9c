// The engine option keys and the event payload keys that the engine driver uses.
#pragma once

namespace kelvo::classroom::RtcKey {

inline constexpr const char* vendorName = "use_vendor";
inline constexpr const char* fecName = "enable_fec";
inline constexpr const char* textEnvironmentName = "enable_test_environment";
inline constexpr const char* cameraPreviewFlipX = "enable_camera_preview_flipx";
inline constexpr const char* watermarkName = "enable_camera_watermark";
// engineOptions writes the four address keys together or not at all, and optionsLogForm rewrites
// each of them before logging.
inline constexpr const char* pushAddr = "push_addr";
inline constexpr const char* pullAddr = "pull_addr";
inline constexpr const char* pushAddrAux = "push_addr_aux";
inline constexpr const char* pullAddrAux = "pull_addr_aux";
inline constexpr const char* vendorLogLevel = "vendor_log_level";
// Holds the decoder setting as text and is written only on Android.
inline constexpr const char* decodeType = "open_hardware_decode";
// Written only on macOS, and then as false.
inline constexpr const char* hardwareEncode = "hardware_encode";
inline constexpr const char* textureId = "textureId";
// A capture request carries either this or windowId, depending on the shared item's mode.
inline constexpr const char* screenId = "screenId";
inline constexpr const char* windowId = "windowId";
inline constexpr const char* width = "width";
inline constexpr const char* height = "height";
inline constexpr const char* applicationName = "applicationName";
inline constexpr const char* windowName = "windowName";
inline constexpr const char* deviceId = "deviceId";
inline constexpr const char* deviceName = "deviceName";
// In a role change event, 1 means broadcaster and other values do not.
inline constexpr const char* newRole = "newRole";

}  // namespace kelvo::classroom::RtcKey
