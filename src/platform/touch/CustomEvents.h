#pragma once

namespace platform {

// The custom events the platform raises itself.
inline constexpr const char* kEventKeyBack = "event_key_back";                     // the Back key went up
inline constexpr const char* kEventComeToBackground = "event_come_to_background";  // the app entered the background
inline constexpr const char* kEventComeToForeground = "event_come_to_foreground";  // the app will enter the foreground

}  // namespace platform
