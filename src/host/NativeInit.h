#pragma once

// The native-initialisation entry: the phone's Java renderer (through the JNI entry) and
// the desktop runner (through dlsym) call it with the surface size in pixels whenever a
// drawing surface is ready. The first call creates the application host and launches
// the game; a later call means the GL context was recreated while the process lived,
// and reloads GL state, shaders and textures. Main (GL) thread only.
extern "C" __attribute__((visibility("default"))) void courtside_native_init(int width, int height);
