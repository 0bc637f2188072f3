#pragma once

namespace engine {

// The application base: the platform glue calls these on the main thread. Exactly one
// application exists at a time; constructing it makes it the instance.
class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Null before one is constructed.
    static Application* getInstance();

    // Returns false when the game cannot start.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // The process is about to end: the scenes are gone and the script state is closed.
    // Releases what the application keeps for the whole run (workers, caches), so that
    // nothing is left running or held when the process exits.
    virtual void applicationWillTerminate() { }

    // Starts the application: calls applicationDidFinishLaunching. The frame loop is the
    // platform glue's (the runner's); returns 0 when launching succeeded, 1 otherwise.
    int run();

    // The library that links the engine installs its own teardown here (workers and caches
    // kept for the whole run). The shutdown runs it after the application's own
    // applicationWillTerminate, and also when no application was ever created (script test
    // runs start no application). It must be safe to run twice. Main thread only.
    using TerminateHook = void (*)();
    static void setTerminateHook(TerminateHook hook);
    static TerminateHook terminateHook();
};

} // namespace engine
