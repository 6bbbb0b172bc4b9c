// The image assets that the classroom screens name, in one place; the core's
// asset table maps them to icons.
#pragma once

#include <QLatin1StringView>

namespace kelvo::classroom_ui::assets {

// These constants are views of string literals: they own nothing, stay valid for the whole run and
// need no initialisation at start. As inline variables in a header they are one object for the
// whole program, however many files include it.
inline constexpr QLatin1StringView commonAlert{"assets/images/common/common_alert.png"};
inline constexpr QLatin1StringView commonCloseBlack{"assets/images/common/common_close_black.png"};
// The @2x is part of the name itself, so it has to be kept wherever this string is matched.
inline constexpr QLatin1StringView commonDefaultUser{"assets/images/common/common_default_user@2x.png"};
inline constexpr QLatin1StringView iconInfo{"assets/images/icon_info.png"};

// A different name from commonAlert although both end in an alert image: the folder is part of the
// string, so the two can lead to different icons.
inline constexpr QLatin1StringView roomAlert{"assets/images/room/alert.png"};
inline constexpr QLatin1StringView roomWarning{"assets/images/room/warning.png"};
inline constexpr QLatin1StringView roomSuccess{"assets/images/room/success.png"};
// On and off are separate names, so a screen picks one by state and does not alter a single image.
inline constexpr QLatin1StringView micOn{"assets/images/room/mic_on.png"};
inline constexpr QLatin1StringView micOff{"assets/images/room/mic_off.png"};
inline constexpr QLatin1StringView cameraOn{"assets/images/room/camera_on.png"};
inline constexpr QLatin1StringView cameraOff{"assets/images/room/camera_off.png"};
inline constexpr QLatin1StringView screenShare{"assets/images/room/screen_share.png"};
inline constexpr QLatin1StringView screenShareOn{"assets/images/room/screen_share_on.png"};
inline constexpr QLatin1StringView arrowUp{"assets/images/room/arrow_up.png"};
inline constexpr QLatin1StringView checked{"assets/images/room/checked.png"};
inline constexpr QLatin1StringView iconSpeaker{"assets/images/room/icon_speaker.png"};
inline constexpr QLatin1StringView iconMic{"assets/images/room/icon_mic.png"};

// The mobile variants have names of their own, with the suffix in the file name as well as the
// folder.
inline constexpr QLatin1StringView micOnMobile{"assets/images/room/mobile/mic_on_mobile.png"};
inline constexpr QLatin1StringView micOffMobile{"assets/images/room/mobile/mic_off_mobile.png"};
inline constexpr QLatin1StringView cameraOnMobile{"assets/images/room/mobile/camera_on_mobile.png"};
inline constexpr QLatin1StringView cameraOffMobile{"assets/images/room/mobile/camera_off_mobile.png"};
inline constexpr QLatin1StringView managerCloseSharedMobile{
    "assets/images/room/mobile/manager_close_shared_mobile.png"};
inline constexpr QLatin1StringView managerRemoveMobile{"assets/images/room/mobile/manager_remove_mobile.png"};

// Controls that the screens describe without naming an image.
inline constexpr QLatin1StringView members{"classroom/members"};
// These values have no assets/images prefix and no file ending: they serve as keys and not as
// paths, so loading them as files would find nothing.
inline constexpr QLatin1StringView fullScreenEnter{"classroom/full_screen_enter"};
inline constexpr QLatin1StringView fullScreenExit{"classroom/full_screen_exit"};
// One name for each audio route, so a change of route means choosing another constant.
inline constexpr QLatin1StringView routeSpeaker{"classroom/route_speaker"};
inline constexpr QLatin1StringView routeEarpiece{"classroom/route_earpiece"};
inline constexpr QLatin1StringView routeHeadset{"classroom/route_headset"};
inline constexpr QLatin1StringView routeBluetooth{"classroom/route_bluetooth"};
inline constexpr QLatin1StringView switchCamera{"classroom/switch_camera"};

}  // namespace kelvo::classroom_ui::assets
