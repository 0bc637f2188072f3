/*
 * Loads sprite sheets into a map from name to frame and keeps a reference to each frame in it.
 * Loading resolves the sheet's path, reads its dictionary, finds the texture and passes both to
 * addFrames; the resulting names are then recorded under the full path, so a repeated load returns
 * early. Removing frames discards these records, so that a sheet can be read again. A process-wide
 * counter advances as the map changes, which lets callers notice that a frame they kept may be out
 * of date.
 */
#include "engine/sprite/SpriteFrameCache.h"

#include "engine/base/Dictionary.h"
#include "engine/base/Log.h"
#include "engine/base/StringObject.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprite/GeometryStrings.h"
#include "engine/sprite/PropertyList.h"
#include "engine/sprite/SpriteFrame.h"

#include <cmath>

namespace engine {

namespace {

SpriteFrameCache* s_instance = nullptr;

// A missing key and a value that is not a string both give the empty string; the two helpers below
// fall back to 0 and false in the same way.
std::string stringFor(Dictionary* dict, const char* key)
{
    auto* value = dynamic_cast<StringObject*>(dict->objectForKey(key));
    return value ? value->getString() : std::string();
}

float floatFor(Dictionary* dict, const char* key)
{
    auto* value = dynamic_cast<StringObject*>(dict->objectForKey(key));
    return value ? value->floatValue() : 0.f;
}

bool boolFor(Dictionary* dict, const char* key)
{
    auto* value = dynamic_cast<StringObject*>(dict->objectForKey(key));
    return value && value->boolValue();
}

// Keeps the slash so that a file name can be appended: "ui/hud.plist" gives "ui/", and a path
// without a slash gives an empty string.
std::string folderOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

SpriteFrameCache& SpriteFrameCache::getInstance()
{
    if (!s_instance)
        s_instance = new SpriteFrameCache();
    return *s_instance;
}

void SpriteFrameCache::destroyInstance()
{
    // The destructor releases the cached frames. References obtained from getInstance() are
    // invalid afterwards, and the next call to it creates an empty cache.
    delete s_instance;
    s_instance = nullptr;
}

SpriteFrameCache::~SpriteFrameCache()
{
    removeSpriteFrames();
}

namespace {
std::uint64_t s_changes = 0;
}

std::uint64_t SpriteFrameCache::changeCount()
{
    return s_changes;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name)
{
    if (!frame)
        return;
    ++s_changes;
    // Retained before the old entry is released, so storing a frame again under its own name
    // cannot destroy it.
    frame->retain();
    auto [it, inserted] = m_frames.emplace(name, frame);
    if (!inserted) {
        it->second->release();
        it->second = frame;
    }
}

// The pointer is borrowed: a caller that needs the frame after it leaves the cache must retain it.
SpriteFrame* SpriteFrameCache::spriteFrameByName(const std::string& name) const
{
    auto it = m_frames.find(name);
    return it == m_frames.end() ? nullptr : it->second;
}

std::vector<std::string> SpriteFrameCache::addFrames(Dictionary* dictionary, Texture2D* texture)
{
    std::vector<std::string> names;
    auto* frames = dynamic_cast<Dictionary*>(dictionary->objectForKey("frames"));
    if (!frames || !texture)
        return names;
    int format = 0;
    if (auto* metadata = dynamic_cast<Dictionary*>(dictionary->objectForKey("metadata")))
        format = static_cast<int>(floatFor(metadata, "format"));

    for (const auto& [name, object] : *frames) {
        auto* entry = dynamic_cast<Dictionary*>(object);
        if (!entry)
            continue;
        // Listed even when the name is already cached, so removing this sheet's frames also
        // removes one that another sheet supplied under that name.
        names.push_back(name);
        if (m_frames.count(name))
            continue;
        Rect rect;
        Point offset;
        Size original;
        bool rotated = false;
        // The keys tell the format apart; the declared format only breaks ties.
        if (entry->objectForKey("textureRect")) {
            rect = rectFromString(stringFor(entry, "textureRect"));
            rotated = boolFor(entry, "textureRotated");
            offset = pointFromString(stringFor(entry, "spriteOffset"));
            original = sizeFromString(stringFor(entry, "spriteSourceSize"));
        } else if (entry->objectForKey("frame")) {
            rect = rectFromString(stringFor(entry, "frame"));
            rotated = format == 2 || entry->objectForKey("rotated") ? boolFor(entry, "rotated") : false;
            offset = pointFromString(stringFor(entry, "offset"));
            original = sizeFromString(stringFor(entry, "sourceSize"));
        } else {
            // The flat form keeps plain numbers in the entry itself and is read without rotation.
            // A negative original size loses its sign, so -64 becomes 64.
            rect = Rect(floatFor(entry, "x"), floatFor(entry, "y"), floatFor(entry, "width"),
                floatFor(entry, "height"));
            offset = Point(floatFor(entry, "offsetX"), floatFor(entry, "offsetY"));
            original = Size(
                std::fabs(floatFor(entry, "originalWidth")), std::fabs(floatFor(entry, "originalHeight")));
        }
        // One unusable dimension replaces both: an original width of 64 with no height gives 64x0,
        // and the frame counts as untrimmed with the rectangle's size.
        if (original.width <= 0.f || original.height <= 0.f)
            original = rect.size;
        auto* frame = new SpriteFrame();
        if (frame->initWithTextureInPixels(texture, rect, rotated, offset, original))
            addSpriteFrame(frame, name);
        // Drops the creation reference. The cache holds its own by now; if the setup failed, this
        // destroys the frame.
        frame->release();
    }
    return names;
}

void SpriteFrameCache::addSpriteFramesWithDictionary(Dictionary* dictionary, Texture2D* texture)
{
    // No sheet is recorded on this route, so a repeated call goes through the entries again.
    if (dictionary)
        addFrames(dictionary, texture);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile)
{
    FileUtils* files = FileUtils::getInstance();
    // Records use the resolved path, so different spellings of a sheet's name that resolve to one
    // file share a record.
    std::string fullPath = files->fullPathForFilename(plist);
    if (m_loadedSheets.count(fullPath))
        return;
    Dictionary* dict = dictionaryWithContentsOfFile(fullPath);
    if (!dict) {
        log("SpriteFrameCache: cannot read sheet %s", plist.c_str());
        return;
    }
    // The caller's texture name comes first, then the one in the metadata, then one derived from
    // the sheet's own name.
    std::string textureName = textureFile;
    if (textureName.empty()) {
        if (auto* metadata = dynamic_cast<Dictionary*>(dict->objectForKey("metadata")))
            textureName = stringFor(metadata, "textureFileName");
    }
    if (textureName.empty()) {
        // No metadata: the texture is the sheet's name with ".png".
        textureName = fullPath;
        auto dot = textureName.find_last_of('.');
        // Cuts only a real extension. "hud.plist" becomes "hud.png", since npos + 1 wraps to 0
        // when there is no slash; in "v1.2/hud" the dot belongs to the folder, so the result is
        // "v1.2/hud.png". A name that starts with its only dot is kept whole.
        if (dot != std::string::npos && dot > textureName.find_last_of('/') + 1)
            textureName.erase(dot);
        textureName += ".png";
    } else {
        // The resolved path serves only as a test. If nothing is found there, "hud.png" named by
        // "ui/hud.plist" becomes "ui/hud.png", provided that file exists; otherwise the name goes
        // on unchanged.
        std::string resolved = files->fullPathForFilename(textureName);
        if (!files->isFileExist(resolved) && !FileUtils::isAbsolutePath(textureName)) {
            std::string beside = folderOf(fullPath) + textureName;
            if (files->isFileExist(beside))
                textureName = beside;
        }
    }
    Texture2D* texture = TextureCache::getInstance().addImage(textureName);
    if (!texture) {
        log("SpriteFrameCache: cannot load texture %s of sheet %s", textureName.c_str(), plist.c_str());
        return;
    }
    // Reached only once the sheet and texture have loaded, so a failed attempt leaves no record
    // and can be repeated.
    m_loadedSheets[fullPath] = addFrames(dict, texture);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist)
{
    addSpriteFramesWithFile(plist, std::string());
}

void SpriteFrameCache::removeSpriteFrames()
{
    ++s_changes;
    // The map is emptied before the first release, so nothing that runs during a release can find
    // a frame about to go.
    auto frames = std::move(m_frames);
    m_frames.clear();
    m_loadedSheets.clear();
    for (auto& [name, frame] : frames)
        frame->release();
}

void SpriteFrameCache::removeUnusedSpriteFrames()
{
    bool removed = false;
    for (auto it = m_frames.begin(); it != m_frames.end();) {
        // A count of 1 is the cache's own reference, taken in addSpriteFrame. The pointer is saved
        // before the erase, which destroys the map entry and returns the next one.
        if (it->second->getReferenceCount() == 1) {
            SpriteFrame* frame = it->second;
            it = m_frames.erase(it);
            frame->release();
            removed = true;
            ++s_changes;
        } else {
            ++it;
        }
    }
    // A sheet with frames missing must be read again when asked for.
    if (removed)
        m_loadedSheets.clear();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name)
{
    auto it = m_frames.find(name);
    if (it == m_frames.end())
        return;
    SpriteFrame* frame = it->second;
    m_frames.erase(it);
    frame->release();
    ++s_changes;
    // The map does not say which sheet a frame came from, so all records go. Reading a sheet again
    // is harmless to the frames still cached: addFrames skips their names and adds just the
    // missing ones.
    m_loadedSheets.clear();
}

std::vector<std::string> SpriteFrameCache::spriteFrameNamesOfFile(const std::string& plist) const
{
    std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    auto loaded = m_loadedSheets.find(fullPath);
    if (loaded != m_loadedSheets.end())
        return loaded->second;
    // A sheet with no record is read from disk for its names alone; no texture is loaded and
    // nothing is cached.
    if (Dictionary* dict = dictionaryWithContentsOfFile(fullPath)) {
        if (auto* frames = dynamic_cast<Dictionary*>(dict->objectForKey("frames")))
            return frames->allKeys();
    }
    return {};
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist)
{
    std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    // A copy of the names, taken before the sheet's record is erased below. Names with no cached
    // frame are skipped.
    std::vector<std::string> names = spriteFrameNamesOfFile(plist);
    for (const std::string& name : names) {
        auto it = m_frames.find(name);
        if (it != m_frames.end()) {
            SpriteFrame* frame = it->second;
            m_frames.erase(it);
            frame->release();
            ++s_changes;
        }
    }
    m_loadedSheets.erase(fullPath);
    // Other sheets may have listed the same names, so their records are dropped too. A sheet
    // without names loses only its own record.
    if (!names.empty())
        m_loadedSheets.clear();
}

} // namespace engine
