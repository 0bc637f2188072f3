#include "engine/platform/Application.h"

namespace engine {

namespace {
Application* s_instance = nullptr;
}

Application::Application()
{
    s_instance = this;
}

Application::~Application()
{
    if (s_instance == this)
        s_instance = nullptr;
}

Application* Application::getInstance()
{
    return s_instance;
}

int Application::run()
{
    return applicationDidFinishLaunching() ? 0 : 1;
}

} // namespace engine
