#pragma once

namespace engine {

// The one entry for a GL context that was lost and recreated while the process lived
// (an Android app coming back to the foreground): every GL name is gone. Rebuilds what
// the engine owns, in this order: the GL state cache, the default shaders, the
// primitive-drawing state, every cached texture; then posts "event_come_to_foreground"
// so that the game redraws what it drew itself (render textures), and last restores the
// director's GL defaults, which anything drawn meanwhile may have changed. Scenes,
// scripts and objects stay as they are. Main thread, with the new context current.
void reloadAfterContextLoss();

} // namespace engine
