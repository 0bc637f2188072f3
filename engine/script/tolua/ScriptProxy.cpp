/*
 * Gives scripts timers, file lookup and platform queries by forwarding to the director's scheduler
 * and the file utilities. Reading, existence checks and path queries all go through resolve, so
 * they agree on which names are refused and which file a name means. The only state kept here is
 * the text of the last successful read.
 */
#include "engine/script/tolua/ScriptProxy.h"

#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/script/tolua/ScriptGlue.h"

namespace engine {

namespace {

// True for a relative name with no "." or ".." step that could climb out of a folder.
bool isConfinedName(const std::string& name)
{
    // Backslashes are refused because the split below knows only '/': "..\x" would pass as one
    // harmless part.
    if (name.empty() || FileUtils::isAbsolutePath(name) || name.find('\\') != std::string::npos)
        return false;
    std::size_t start = 0;
    // With "a/../b" the parts are "a", then ".." from index 2, which refuses the name; "a..b" is a
    // single part and passes.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

unsigned ScriptProxy::scheduleInterval(int handler, float interval)
{
    // The scheduler takes the handler; the glue releases it with the entry.
    return schedulerScheduleScriptFunc(
        Director::getInstance()->getScheduler(), handler, interval > 0.0f ? interval : 0.0f, false);
}

void ScriptProxy::cancelInterval(unsigned id)
{
    if (id != 0)
        schedulerUnscheduleScriptEntry(Director::getInstance()->getScheduler(), id);
}

std::string ScriptProxy::resolve(const std::string& name)
{
    if (!isConfinedName(name))
        return {};
    FileUtils* files = FileUtils::getInstance();
    // The search paths win, so a file there hides one of the same name in the writable folder.
    std::string full = files->fullPathForFilename(name);
    if (!full.empty() && files->isFileExist(full))
        return full;
    const std::string writable = files->getWritablePath();
    if (!writable.empty()) {
        std::string candidate = writable;
        if (candidate.back() != '/')
            candidate += '/';
        candidate += name;
        if (files->isFileExist(candidate))
            return candidate;
    }
    return {};
}

const char* ScriptProxy::readFile(const std::string& name)
{
    // The text stays valid until the next read; tolua++ copies it onto the stack at once.
    static std::string s_text;
    const std::string full = resolve(name);
    if (full.empty())
        return nullptr;
    // Overwrites the text behind the pointer returned earlier; an empty file gives "", not null.
    s_text = FileUtils::getInstance()->getStringFromFile(full);
    return s_text.c_str();
}

bool ScriptProxy::isFileExist(const std::string& name)
{
    return !resolve(name).empty();
}

std::string ScriptProxy::fullPathForFilename(const std::string& name)
{
    return resolve(name);
}

std::string ScriptProxy::getWritablePath()
{
    return FileUtils::getInstance()->getWritablePath();
}

int ScriptProxy::getTargetPlatform()
{
#if defined(__ANDROID__)
    return kScriptPlatformAndroid;
#elif defined(__APPLE__)
    return kScriptPlatformIOS;
#else
    // Any platform not matched above reports as Linux.
    return kScriptPlatformLinux;
#endif
}

const char* ScriptProxy::getTargetPlatformName()
{
    switch (getTargetPlatform()) {
    case kScriptPlatformAndroid:
        return "android";
    case kScriptPlatformIOS:
        return "ios";
    default:
        return "linux";
    }
}

} // namespace engine
