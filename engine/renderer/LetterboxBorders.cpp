#include "engine/renderer/LetterboxBorders.h"

namespace engine {

void drawLetterboxBorders(const std::string&, const Size&, const Rect&)
{
}

} // namespace engine
