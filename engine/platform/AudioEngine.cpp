/*
 * Creates the engine on first use; after end(), the next getInstance() builds one with default
 * volumes.
 */
#include "engine/platform/AudioEngine.h"

namespace engine {

namespace {
AudioEngine* s_instance = nullptr;
}

AudioEngine* AudioEngine::getInstance()
{
    if (!s_instance)
        s_instance = new AudioEngine();
    return s_instance;
}

void AudioEngine::end()
{
    delete s_instance;
    s_instance = nullptr;
}

} // namespace engine
