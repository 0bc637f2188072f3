#include "vuRori/SuperPsz.h"

#include "engine/base/Log.h"
#include "engine/sprite/SpriteFrame.h"
#include "engine/sprite/SpriteFrameCache.h"

using engine::SpriteFrameCache;

std::map<std::string, SuperPsz*> iSuperPszMap;

std::string getfirstframename(std::string& path)
{
    std::size_t plist = path.find(".plist");
    if (plist == std::string::npos)
        return "";
    std::size_t slash = path.rfind('/');
    std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    // A ".plist" inside a folder name leaves nothing after the last slash to name.
    std::size_t end = path.find(".plist", start);
    if (end == std::string::npos)
        return "";
    return path.substr(start, end - start) + ".swf1.png";
}

SuperPsz* SuperPsz::create(const char* path)
{
    if (!path)
        return nullptr;
    auto found = iSuperPszMap.find(path);
    if (found != iSuperPszMap.end() && found->second)
        return found->second;
    auto* record = new SuperPsz();
    if (!record->init(path)) {
        delete record;
        return nullptr;
    }
    return record;
}

bool SuperPsz::init(const char* path)
{
    std::string sheet = path;
    if (sheet.empty())
        return false;
    std::string firstFrame = getfirstframename(sheet);
    SpriteFrameCache& cache = SpriteFrameCache::getInstance();
    cache.addSpriteFramesWithFile(sheet);
    // Every frame of the sheet is pinned, not the first alone: a purge of unused frames
    // (a restart, or a script) while this record lives would otherwise leave the next
    // node made from it without the frames no node showed at that moment.
    for (const std::string& name : cache.spriteFrameNamesOfFile(sheet)) {
        if (engine::SpriteFrame* frame = cache.spriteFrameByName(name)) {
            frame->retain();
            m_frames.push_back(frame);
        }
    }
    m_path = sheet;
    iSuperPszMap[sheet] = this;
    return true;
}

void SuperPsz::dropSheet()
{
    std::string firstFrame = getfirstframename(m_path);
    SpriteFrameCache& cache = SpriteFrameCache::getInstance();
    if (!cache.spriteFrameByName(firstFrame))
        engine::log("ERROR : the frame not find %s", firstFrame.c_str());
    for (engine::SpriteFrame* frame : m_frames)
        frame->release();
    m_frames.clear();
    cache.removeSpriteFramesFromFile(m_path);
}

void SuperPsz::release()
{
    if (--m_count > 0)
        return;
    auto found = iSuperPszMap.find(m_path);
    if (found != iSuperPszMap.end() && found->second == this)
        iSuperPszMap.erase(found);
    dropSheet();
    delete this;
}

void SuperPsz::removeUnusing()
{
    for (auto& entry : iSuperPszMap) {
        SuperPsz* record = entry.second;
        if (record && record->m_count <= 1) {
            entry.second = nullptr;
            record->dropSheet();
            delete record;
        }
    }
}
