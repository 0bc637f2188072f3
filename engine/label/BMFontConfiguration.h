#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"

#include <map>
#include <string>

namespace engine {

// A parsed text ".fnt" bitmap font (the AngelCode text format): line height, the page
// image and each glyph's rectangle (pixels, y from the image's top), offsets and advance,
// plus kerning pairs. Only the first page is used.
class BMFontConfiguration : public Ref {
public:
    struct Glyph {
        Rect rect;
        int xOffset = 0;
        int yOffset = 0;
        int xAdvance = 0;
    };

    // Cached by full path; null (with "LabelBMFont: cannot load font <file>") when the file
    // cannot be read or holds no page.
    static BMFontConfiguration* configurationForFile(const std::string& fntFile);
    // Drops every cached configuration.
    static void purgeCache();

    bool initWithFile(const std::string& fullPath);
    bool initWithText(const std::string& text, const std::string& folder);

    int getLineHeight() const { return m_lineHeight; }
    int getBase() const { return m_base; }
    // The page image's full path.
    const std::string& getAtlasFile() const { return m_atlasFile; }
    const Glyph* glyphFor(char32_t code) const;
    int kerning(char32_t first, char32_t second) const;
    std::size_t glyphCount() const { return m_glyphs.size(); }

private:
    int m_lineHeight = 0;
    int m_base = 0;
    std::string m_atlasFile;
    std::map<char32_t, Glyph> m_glyphs;
    std::map<std::pair<char32_t, char32_t>, int> m_kerning;
};

} // namespace engine
