#pragma once

#include <vector>

namespace engine {

class Texture2D;

// Every Texture2D alive in the process, cached or not (labels and render targets own
// theirs), so that all of them can be uploaded again after a context loss.
std::vector<Texture2D*> liveTextures();
void registerLiveTexture(Texture2D* texture);
void unregisterLiveTexture(Texture2D* texture);

} // namespace engine
