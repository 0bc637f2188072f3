#pragma once

#include <string>

namespace engine {

// The script-proxy module's functions, static members so that scripts reach them as
// ScriptProxy.name(...). Main thread only.
class ScriptProxy {
public:
    // Calls handler(dt) every `interval` seconds on the director's scheduler (every frame
    // for 0); returns the entry id for cancelInterval. A negative interval counts as 0.
    static unsigned scheduleInterval(int handler, float interval);
    // Stops an entry; an unknown or already cancelled id is ignored.
    static void cancelInterval(unsigned id);

    // Reads a file found through the search paths or under the writable folder; null
    // (nil in scripts) when it is not there or the name is refused. Names are relative:
    // an absolute name or one with a ".." part is refused, so a script cannot steer a
    // read outside those folders.
    static const char* readFile(const std::string& name);
    static bool isFileExist(const std::string& name);
    // The full path a relative name resolves to, "" when it is refused or not found.
    static std::string fullPathForFilename(const std::string& name);
    static std::string getWritablePath();

    static int getTargetPlatform();
    static const char* getTargetPlatformName();

    // Resolves a name as readFile does.
    static std::string resolve(const std::string& name);
};

// Platform numbers given to scripts.
constexpr int kScriptPlatformLinux = 1;
constexpr int kScriptPlatformAndroid = 2;
constexpr int kScriptPlatformIOS = 3;

} // namespace engine
