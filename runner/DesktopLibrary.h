#pragma once

#include "engine/platform/desktop/DesktopBridge.h"

#include <string>

extern "C" void courtside_native_init(int width, int height);

namespace runner {

// libcourtside.so opened the way the phone opens it: dlopen, then dlsym of each entry
// point. The declarations above are only used for their types; nothing is linked.
class DesktopLibrary {
public:
    // Empty string on success, otherwise what went wrong (dlerror's text included).
    std::string open(const std::string& path);

    decltype(&courtside_native_init) nativeInit = nullptr;
    decltype(&courtside_desktop_create_surface) createSurface = nullptr;
    decltype(&courtside_desktop_surface_size) surfaceSize = nullptr;
    decltype(&courtside_desktop_recreate_surface) recreateSurface = nullptr;
    decltype(&courtside_desktop_set_resource_root) setResourceRoot = nullptr;
    decltype(&courtside_desktop_set_writable_path) setWritablePath = nullptr;
    decltype(&courtside_desktop_set_fixed_step) setFixedStep = nullptr;
    decltype(&courtside_desktop_frame) frame = nullptr;
    decltype(&courtside_desktop_set_collector_step) setCollectorStep = nullptr;
    decltype(&courtside_desktop_touch_begin) touchBegin = nullptr;
    decltype(&courtside_desktop_touch_move) touchMove = nullptr;
    decltype(&courtside_desktop_touch_end) touchEnd = nullptr;
    decltype(&courtside_desktop_touch_cancel) touchCancel = nullptr;
    decltype(&courtside_desktop_enter_background) enterBackground = nullptr;
    decltype(&courtside_desktop_enter_foreground) enterForeground = nullptr;
    decltype(&courtside_desktop_post_notification) postNotification = nullptr;
    decltype(&courtside_desktop_screenshot) screenshot = nullptr;
    decltype(&courtside_desktop_has_ended) hasEnded = nullptr;
    decltype(&courtside_desktop_shutdown) shutdown = nullptr;

private:
    void* m_handle = nullptr;
};

} // namespace runner
