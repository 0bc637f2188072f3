#include "engine/renderer/LiveTextures.h"

#include <algorithm>

namespace engine {

namespace {
std::vector<Texture2D*>& registry()
{
    // Never destroyed: textures still held by other statics are released during exit.
    static auto* s_textures = new std::vector<Texture2D*>();
    return *s_textures;
}
} // namespace

std::vector<Texture2D*> liveTextures()
{
    return registry();
}

void registerLiveTexture(Texture2D* texture)
{
    registry().push_back(texture);
}

void unregisterLiveTexture(Texture2D* texture)
{
    auto& r = registry();
    auto it = std::find(r.begin(), r.end(), texture);
    if (it != r.end()) {
        *it = r.back();
        r.pop_back();
    }
}

} // namespace engine
