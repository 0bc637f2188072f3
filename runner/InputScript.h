#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace runner {

// One timed event of an input file. Touch positions are surface pixels with the origin at
// the top left, as a touch screen reports them.
struct InputEvent {
    enum class Kind {
        TouchDown,
        TouchMove,
        TouchUp,
        TouchCancel,
        Background,
        Foreground,
        Restart,
        ContextLost,
        Screenshot,
        Quit
    };

    int frame = 0; // applied once this many frames have run
    Kind kind = Kind::Quit;
    float x = 0.f;
    float y = 0.f;
    int touchId = 0;
    std::string path; // screenshot only
    int line = 0; // where it came from, for messages
};

struct InputScript {
    std::vector<InputEvent> events; // ordered by frame, file order within a frame
    std::string error; // "line N: ..." when the file was rejected
};

// Parses the line format documented in README.md:
//   FRAME down X Y [ID] | move X Y [ID] | up X Y [ID] | cancel X Y [ID]
//   FRAME background | foreground | restart | context-lost | quit | screenshot PATH
// '#' starts a comment. A touch must go down before it moves or lifts and may not go down
// twice; background and foreground alternate, starting in the foreground. A file that
// breaks this would drive the engine into states no phone produces, so it is rejected
// rather than replayed.
InputScript parseInputScript(std::string_view text);

// The last frame any event is scheduled for (0 when there are none).
int lastEventFrame(const InputScript& script);

} // namespace runner
