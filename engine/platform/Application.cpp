/*
 * Keeps the current application and the terminate hook in file-level pointers, and turns the
 * launch result into an exit code.
 */
#include "engine/platform/Application.h"

namespace engine {

namespace {
Application* s_instance = nullptr;
Application::TerminateHook s_terminateHook = nullptr;
} // namespace

Application::Application()
{
    s_instance = this;
}

Application::~Application()
{
    // Leaves the pointer alone if an application constructed later has replaced it.
    if (s_instance == this)
        s_instance = nullptr;
}

Application* Application::getInstance()
{
    return s_instance;
}

void Application::setTerminateHook(TerminateHook hook)
{
    s_terminateHook = hook;
}

Application::TerminateHook Application::terminateHook()
{
    return s_terminateHook;
}

int Application::run()
{
    return applicationDidFinishLaunching() ? 0 : 1;
}

} // namespace engine
