/*
 * Hands out one shared texture per key and owns a reference to each until it is removed. File
 * requests are resolved to a full path, looked up, and decoded and uploaded only on a miss.
 * Returned pointers carry no extra reference, so a caller that keeps one must retain it to outlive
 * its removal from the cache.
 */
#include "engine/renderer/TextureCache.h"

#include "engine/renderer/GLStateCache.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/LiveTextures.h"
#include "engine/renderer/Texture2D.h"

namespace engine {

namespace {
TextureCache* s_instance = nullptr;
}

TextureCache& TextureCache::getInstance()
{
    if (!s_instance)
        s_instance = new TextureCache();
    return *s_instance;
}

void TextureCache::destroyInstance()
{
    delete s_instance;
    // Cleared so that the next getInstance() builds a new, empty cache.
    s_instance = nullptr;
}

TextureCache::~TextureCache()
{
    removeAllTextures();
}

Texture2D* TextureCache::addImage(const std::string& fileName)
{
    if (fileName.empty()) {
        log("TextureCache: cannot load image %s", fileName.c_str());
        return nullptr;
    }
    // Resolving before the lookup lets different spellings of one file share a texture.
    std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fileName);
    auto it = m_textures.find(fullPath);
    if (it != m_textures.end())
        return it->second;

    Image image;
    if (!image.initWithImageFileThreadSafe(fullPath)) {
        log("TextureCache: cannot load image %s", fileName.c_str());
        return nullptr;
    }
    auto* texture = new Texture2D();
    if (!texture->initWithImage(&image)) {
        log("TextureCache: cannot load image %s", fileName.c_str());
        texture->release();
        return nullptr;
    }
    // With the path stored, Texture2D::reload() can read the file again after a context loss.
    texture->setFilePath(fullPath);
    m_textures.emplace(fullPath, texture); // the cache keeps the creation reference
    return texture;
}

Texture2D* TextureCache::addImage(const Image* image, const std::string& key)
{
    auto it = m_textures.find(key);
    if (it != m_textures.end())
        return it->second;
    // No file path is set on this texture, so a reload leaves it blank unless its reload callback
    // redraws it.
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    m_textures.emplace(key, texture);
    return texture;
}

Texture2D* TextureCache::textureForKey(const std::string& key) const
{
    auto it = m_textures.find(key);
    // The key is tried as given first, which finds textures added under a custom key; only then is
    // it resolved as a file name.
    if (it == m_textures.end())
        it = m_textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    return it == m_textures.end() ? nullptr : it->second;
}

std::string TextureCache::keyForTexture(const Texture2D* texture) const
{
    for (const auto& [key, cached] : m_textures)
        if (cached == texture)
            return key;
    return {};
}

void TextureCache::removeTexture(Texture2D* texture)
{
    for (auto it = m_textures.begin(); it != m_textures.end(); ++it) {
        if (it->second == texture) {
            Texture2D* t = it->second;
            // The entry goes before the reference, so the map never holds a pointer to a destroyed
            // texture.
            m_textures.erase(it);
            t->release();
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& key)
{
    auto it = m_textures.find(key);
    if (it == m_textures.end())
        it = m_textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    if (it == m_textures.end())
        return;
    Texture2D* t = it->second;
    m_textures.erase(it);
    t->release();
}

void TextureCache::removeUnusedTextures()
{
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        // A count of 1 is the cache's own reference. erase() returns the next entry, so the loop
        // advances only in the other branch.
        if (it->second->getReferenceCount() == 1) {
            Texture2D* t = it->second;
            it = m_textures.erase(it);
            t->release();
        } else {
            ++it;
        }
    }
}

void TextureCache::removeAllTextures()
{
    // The map is emptied before any release, so code that runs during a texture's destruction
    // finds no stale entries.
    auto textures = std::move(m_textures);
    m_textures.clear();
    for (auto& [key, texture] : textures)
        texture->release();
}

void TextureCache::reloadAllTextures()
{
    // Only ever called because the context was lost: every GL name of the old one is gone.
    gl::beginNewContext();
    // A failed reload does not stop the loop; that texture stays blank and the rest are still
    // rebuilt.
    for (Texture2D* texture : liveTextures())
        texture->reload();
}

} // namespace engine
