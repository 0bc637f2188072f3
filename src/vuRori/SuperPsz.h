#pragma once

#include <map>
#include <string>
#include <vector>

namespace engine {
class SpriteFrame;
}

// One sprite sheet loaded into the engine's sprite-frame cache, shared by every node
// that uses it and counted by hand like SuperAnim. Every frame of the sheet (the first
// is base name + ".swf1.png") is pinned with an engine reference so that the engine's
// purges of unused frames and textures keep the whole sheet while the record lives.
// Main thread only.
class SuperPsz {
public:
    // The cached record for path, or a new one; null for an empty path. A missing sheet
    // file still gives a record (the node then fails on the missing metadata).
    static SuperPsz* create(const char* path);
    static void removeUnusing();

    void retain() { ++m_count; }
    void release();

    const std::string& getPath() const { return m_path; }
    int getReferenceCount() const { return m_count; }

private:
    SuperPsz() = default;
    ~SuperPsz() = default;
    SuperPsz(const SuperPsz&) = delete;
    SuperPsz& operator=(const SuperPsz&) = delete;
    bool init(const char* path);
    // Unpins the sheet's frames and removes them from the cache.
    void dropSheet();

    std::string m_path;
    std::vector<engine::SpriteFrame*> m_frames; // retained
    int m_count = 1;
};

extern std::map<std::string, SuperPsz*> iSuperPszMap;

// "anim/player.plist" and "player.plist" give "player.swf1.png"; a path without ".plist"
// gives "".
std::string getfirstframename(std::string& path);
