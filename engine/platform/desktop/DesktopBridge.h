#pragma once

// The desktop side of the platform glue: what the phone's Java renderer and activity do
// through JNI, the desktop runner does through these plain C entry points, which it finds
// with dlsym in libcourtside.so. All of them run on the main (GL) thread.

#define COURTSIDE_DESKTOP_EXPORT __attribute__((visibility("default")))

extern "C" {

// Creates the drawing surface (an EGL pbuffer when headless, an SDL2 window otherwise),
// makes its context current and hands it to the GL view. The frame size is left to the
// native-initialisation entry, as on the phone. Returns 1, or 0 when no surface could be
// made (the reason is logged). A second call fails: there is one surface per process.
COURTSIDE_DESKTOP_EXPORT int courtside_desktop_create_surface(
    int headless, int width, int height, const char* title);

// Replaces the surface with a new one of the same kind and size, as a phone does after
// it lost its GL context (the runner then calls the native-initialisation entry again).
// A window's context goes with it, so every GL object must be reloaded; the headless
// backend shares one context between its surfaces, so there GL objects survive and the
// reload path deletes each old name it replaces. Returns
// 1, or 0 when there was no surface or no new one could be made (logged).
COURTSIDE_DESKTOP_EXPORT int courtside_desktop_recreate_surface(void);

// The surface's size in pixels (a window's drawable may be larger than asked for on a
// high-density screen). Returns 0, leaving the outputs alone, before a surface exists.
COURTSIDE_DESKTOP_EXPORT int courtside_desktop_surface_size(int* width, int* height);

// Folder holding the game's packaged resources (main.lua and its data). Returns 0 when
// the folder does not exist.
COURTSIDE_DESKTOP_EXPORT int courtside_desktop_set_resource_root(const char* dir);

// The writable folder; created when missing. Returns 0 when it cannot be created.
COURTSIDE_DESKTOP_EXPORT int courtside_desktop_set_writable_path(const char* dir);

// A fixed frame step in seconds makes runs reproducible; 0 goes back to real time.
COURTSIDE_DESKTOP_EXPORT void courtside_desktop_set_fixed_step(double seconds);

// Runs one frame of the director's loop (nothing when the loop is stopped).
COURTSIDE_DESKTOP_EXPORT void courtside_desktop_frame(void);

// When on (not 0), each frame ends with one incremental step of the script collector
// (nothing while a script has stopped it), so a long run's memory follows what the
// scripts hold. Off by default, as on the phone, where the collector runs as allocation
// drives it and its heap swings widely between cycles.
COURTSIDE_DESKTOP_EXPORT void courtside_desktop_set_collector_step(int on);

// Touches in surface pixels, origin top left, as a touch screen reports them.
COURTSIDE_DESKTOP_EXPORT void courtside_desktop_touch_begin(int id, float x, float y);
COURTSIDE_DESKTOP_EXPORT void courtside_desktop_touch_move(int id, float x, float y);
COURTSIDE_DESKTOP_EXPORT void courtside_desktop_touch_end(int id, float x, float y);
COURTSIDE_DESKTOP_EXPORT void courtside_desktop_touch_cancel(int id, float x, float y);

// The activity's pause and resume.
COURTSIDE_DESKTOP_EXPORT void courtside_desktop_enter_background(void);
COURTSIDE_DESKTOP_EXPORT void courtside_desktop_enter_foreground(void);

// Posts a notification with a null object, as a script would (e.g. "gameRestart").
COURTSIDE_DESKTOP_EXPORT void courtside_desktop_post_notification(const char* name);

// Writes the last drawn frame to a PNG file. Returns 1, or 0 on failure (logged).
COURTSIDE_DESKTOP_EXPORT int courtside_desktop_screenshot(const char* path);

// 1 once the director has been ended (a script asked the game to exit).
COURTSIDE_DESKTOP_EXPORT int courtside_desktop_has_ended(void);

// Tears everything down in order: scene and director, GL view, surface. Safe to call once
// at the end, whether or not a surface was made.
COURTSIDE_DESKTOP_EXPORT void courtside_desktop_shutdown(void);

} // extern "C"
