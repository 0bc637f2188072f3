#pragma once

#include <string>

namespace engine {

// Where a font face lives: its file and the face index inside it (font collections).
struct FontFaceLocation {
    std::string file;
    int index = 0;
    bool valid() const { return !file.empty(); }
};

// Finds the face a label's font name stands for. A name with a font-file extension
// (".ttf", ".otf", ".ttc") is a file, resolved through the search paths; missing, it
// gives an invalid location. Any other name is a face name ("Arial-BoldMT", "DejaVu Sans",
// "Noto Sans CJK SC:bold"): its family and style go to fontconfig, which picks the best
// installed match. Results are cached. Main thread only.
FontFaceLocation findFontFace(const std::string& fontName);

// An installed face that covers Chinese, for glyphs the chosen face lacks.
FontFaceLocation findCjkFallbackFace();

} // namespace engine
