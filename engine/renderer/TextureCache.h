#pragma once

#include <map>
#include <string>

namespace engine {

class Image;
class Texture2D;

// Textures by key (the resolved full path for image files), so every request for a file
// gets the same texture object. The cache retains each texture. Main (GL) thread only.
class TextureCache {
public:
    static TextureCache& getInstance();
    static void destroyInstance();

    // Resolves the name through the file utilities' search paths. Null, with the log line
    // "TextureCache: cannot load image <name>", when the file is missing or undecodable.
    Texture2D* addImage(const std::string& fileName);
    // A texture from a decoded image under the given key; an existing key wins.
    Texture2D* addImage(const Image* image, const std::string& key);
    // Null when absent; the key is resolved like a file name first.
    Texture2D* textureForKey(const std::string& key) const;
    // The key the texture is cached under, empty when it is not cached.
    std::string keyForTexture(const Texture2D* texture) const;

    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    // Drops every texture referenced by nothing but the cache.
    void removeUnusedTextures();
    void removeAllTextures();
    // After a context loss: every live texture (cached or not) uploads again.
    void reloadAllTextures();

    unsigned count() const { return static_cast<unsigned>(m_textures.size()); }

private:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    std::map<std::string, Texture2D*> m_textures;
};

} // namespace engine
