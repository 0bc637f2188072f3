/*
 * Loads the engine's shared library at run time and fills the function pointers through which the
 * runner drives it. open() has to succeed before any of them is called; bind() looks up one symbol
 * at a time and words the error when it is absent.
 */
#include "runner/DesktopLibrary.h"

#include <dlfcn.h>

namespace runner {

namespace {

// Fn is deduced from the pointer being filled and the cast is unchecked, so the declared type must
// match the library's function. The target is written only on success.
template <typename Fn> bool bind(void* handle, const char* name, Fn& target, std::string& error)
{
    // Clears any earlier error, so that a reason read after the lookup belongs to this symbol.
    dlerror();
    void* symbol = dlsym(handle, name);
    if (!symbol) {
        const char* reason = dlerror();
        error = std::string("missing entry point ") + name
            + (reason ? std::string(": ") + reason : std::string());
        return false;
    }
    target = reinterpret_cast<Fn>(symbol);
    return true;
}

} // namespace

// Returns an empty string on success and a message otherwise. RTLD_NOW makes unresolved functions
// fail here instead of at their first call.
std::string DesktopLibrary::open(const std::string& path)
{
    // The handle is never closed: engine singletons and sanitizer reports must outlive
    // the last call, and the process ends right after shutdown anyway.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        // Read once into a variable, because dlerror() clears the message it returns.
        const char* reason = dlerror();
        return std::string("cannot load ") + path + ": " + (reason ? reason : "unknown error");
    }
    std::string error;
    // The chain stops at the first missing symbol, so the error names that one and the later
    // pointers are not set.
    bool ok = bind(m_handle, "courtside_native_init", nativeInit, error)
        && bind(m_handle, "courtside_desktop_create_surface", createSurface, error)
        && bind(m_handle, "courtside_desktop_surface_size", surfaceSize, error)
        && bind(m_handle, "courtside_desktop_recreate_surface", recreateSurface, error)
        && bind(m_handle, "courtside_desktop_set_resource_root", setResourceRoot, error)
        && bind(m_handle, "courtside_desktop_set_writable_path", setWritablePath, error)
        && bind(m_handle, "courtside_desktop_set_fixed_step", setFixedStep, error)
        && bind(m_handle, "courtside_desktop_frame", frame, error)
        && bind(m_handle, "courtside_desktop_set_collector_step", setCollectorStep, error)
        && bind(m_handle, "courtside_desktop_touch_begin", touchBegin, error)
        && bind(m_handle, "courtside_desktop_touch_move", touchMove, error)
        && bind(m_handle, "courtside_desktop_touch_end", touchEnd, error)
        && bind(m_handle, "courtside_desktop_touch_cancel", touchCancel, error)
        && bind(m_handle, "courtside_desktop_enter_background", enterBackground, error)
        && bind(m_handle, "courtside_desktop_enter_foreground", enterForeground, error)
        && bind(m_handle, "courtside_desktop_post_notification", postNotification, error)
        && bind(m_handle, "courtside_desktop_screenshot", screenshot, error)
        && bind(m_handle, "courtside_desktop_has_ended", hasEnded, error)
        && bind(m_handle, "courtside_desktop_shutdown", shutdown, error);
    if (!ok)
        return path + ": " + error;
    return {};
}

} // namespace runner
