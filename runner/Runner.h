#pragma once

#include "runner/DesktopLibrary.h"
#include "runner/FolderWatch.h"
#include "runner/InputScript.h"
#include "runner/RunnerOptions.h"

#include <chrono>
#include <string>

namespace runner {

// Plays the phone's part once the library is loaded: surface, native initialisation, then
// the frame loop with the input file's events and, in a window, the window's events.
class Runner {
public:
    Runner(const RunnerOptions& options, DesktopLibrary& library, InputScript input);

    // The process exit code: 0 when the run ended normally (frame limit, quit, window
    // closed or the director ended), 1 when something failed on the way, 128 + the
    // signal's number when SIGINT or SIGTERM stopped it (after a clean shutdown).
    int run();

private:
    bool start();
    void loop();
    void applyEvent(const InputEvent& event);
    bool pumpWindowEvents(); // false once the window asks to quit
    void handleKey(int keycode);
    void pace();
    void restartOnChanges();
    void report() const;
    void takeScreenshot(const std::string& path);
    void loseContext();
    void goToBackground();
    void comeToForeground();

    const RunnerOptions& m_options;
    DesktopLibrary& m_library;
    InputScript m_input;

    int m_surfaceWidth = 0; // pixels, as the surface turned out
    int m_surfaceHeight = 0;
    int m_framesRun = 0;
    bool m_quit = false;
    bool m_failed = false;
    bool m_inBackground = false;
    bool m_mouseDown = false;
    bool m_sdlStarted = false;
    FolderWatch m_watch;
    std::chrono::steady_clock::time_point m_loopStart;
    std::chrono::steady_clock::time_point m_loopEnd;
    std::chrono::steady_clock::time_point m_nextFrame;
};

} // namespace runner
