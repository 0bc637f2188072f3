#pragma once

#include <string>

namespace engine {

// The audio engine's face. This build plays no sound: every call is accepted and does
// nothing, so games run unchanged. Main thread only.
class AudioEngine {
public:
    static AudioEngine* getInstance();
    // Releases every sound resource (and the singleton).
    static void end();

    void preloadBackgroundMusic(const std::string& path) { (void)path; }
    void playBackgroundMusic(const std::string& path, bool loop = false)
    {
        (void)path;
        (void)loop;
    }
    void stopBackgroundMusic() { }
    void pauseBackgroundMusic() { }
    void resumeBackgroundMusic() { }
    bool isBackgroundMusicPlaying() const { return false; }
    void preloadEffect(const std::string& path) { (void)path; }
    // Returns a sound id; 0 as nothing plays.
    unsigned playEffect(const std::string& path, bool loop = false)
    {
        (void)path;
        (void)loop;
        return 0;
    }
    void stopEffect(unsigned id) { (void)id; }
    void stopAllEffects() { }
    void unloadEffect(const std::string& path) { (void)path; }
    void setBackgroundMusicVolume(float volume) { m_musicVolume = volume; }
    float getBackgroundMusicVolume() const { return m_musicVolume; }
    void setEffectsVolume(float volume) { m_effectsVolume = volume; }
    float getEffectsVolume() const { return m_effectsVolume; }

private:
    AudioEngine() = default;
    float m_musicVolume = 1.f;
    float m_effectsVolume = 1.f;
};

} // namespace engine
