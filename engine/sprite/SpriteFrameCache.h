#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace engine {

class Dictionary;
class SpriteFrame;
class Texture2D;

// Named sprite frames read from sheet property lists. A sheet holds "frames" (name →
// frame description in any of the common packer formats 0 to 3) and "metadata" with
// "textureFileName"; that name resolves through the search paths first (so a batch node
// made from the same string shares the texture), then beside the sheet. The cache retains
// each frame. Main thread only.
class SpriteFrameCache {
public:
    static SpriteFrameCache& getInstance();
    static void destroyInstance();

    // Logs and adds nothing when the sheet or its texture cannot be loaded. Names already
    // cached keep their frame.
    void addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    void addSpriteFramesWithDictionary(Dictionary* dictionary, Texture2D* texture);
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);

    // Null when absent.
    SpriteFrame* spriteFrameByName(const std::string& name) const;
    // Changes of the name -> frame map so far in this process (never reset, not even by
    // destroyInstance): a frame found by name stays the answer, and alive, while the
    // count is unchanged, so a caller may keep it instead of looking it up again.
    static std::uint64_t changeCount();

    void removeSpriteFrames();
    // Drops every frame referenced by nothing but the cache; pinned frames survive.
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const std::string& name);
    // Removes the frames the sheet names.
    void removeSpriteFramesFromFile(const std::string& plist);
    // The frame names the sheet gives (those it added while it stays loaded, otherwise
    // every name in the file); empty when it cannot be read.
    std::vector<std::string> spriteFrameNamesOfFile(const std::string& plist) const;

    unsigned count() const { return static_cast<unsigned>(m_frames.size()); }

private:
    SpriteFrameCache() = default;
    ~SpriteFrameCache();
    SpriteFrameCache(const SpriteFrameCache&) = delete;
    SpriteFrameCache& operator=(const SpriteFrameCache&) = delete;
    std::vector<std::string> addFrames(Dictionary* dictionary, Texture2D* texture);

    std::map<std::string, SpriteFrame*> m_frames;
    // Sheets fully loaded and unchanged since, by full path, with the names they added.
    std::map<std::string, std::vector<std::string>> m_loadedSheets;
};

} // namespace engine
