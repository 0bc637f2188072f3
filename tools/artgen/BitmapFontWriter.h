#pragma once

#include <string>

namespace artgen {

// Renders each character with a TrueType face (found by name, as labels find theirs) and
// writes <folder>/<name>.png (the page) and <folder>/<name>.fnt (text format) describing
// them. Every glyph cell is one line high; a positive outline draws a dark stroke.
bool writeBitmapFont(const std::string& folder, const std::string& name, const std::string& fontName,
    float size, float outline, const std::string& characters, std::string& error);

} // namespace artgen
