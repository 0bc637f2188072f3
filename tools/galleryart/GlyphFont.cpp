/*
 * Draws text onto a Canvas through FreeType and bakes the printable ASCII characters of a font
 * into a PNG page with a text descriptor. open must succeed first; measure, draw and
 * writeBitmapFont then each set the pixel size on the shared face before loading glyphs, so calls
 * with different sizes can be mixed. FreeType's coverage bitmaps go through Canvas::blend, either
 * directly or after being outlined and packed. Failures in open and writeBitmapFont leave a
 * message in m_error, whereas measure returns 0 and draw does nothing when the size cannot be set.
 */
#include "GlyphFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

namespace galleryart {

GlyphFont::~GlyphFont()
{
    // The face goes first: FT_Done_FreeType also destroys the faces that belong to the library, so
    // the other order would release the face twice.
    if (m_face)
        FT_Done_Face(m_face);
    if (m_library)
        FT_Done_FreeType(m_library);
}

bool GlyphFont::open(const std::string& file, int faceIndex)
{
    if (FT_Init_FreeType(&m_library) != 0) {
        m_error = "cannot start FreeType";
        return false;
    }
    if (FT_New_Face(m_library, file.c_str(), faceIndex, &m_face) != 0) {
        m_error = "cannot open the font " + file;
        // Keeps the destructor and setSize from using a face that was never opened. The library
        // stays and is released by the destructor.
        m_face = nullptr;
        return false;
    }
    return true;
}

bool GlyphFont::setSize(int pixelSize)
{
    // Without an open face this is false, which is what guards the callers from a null m_face. A
    // width of 0 tells FreeType to use the height for both.
    return m_face && FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(pixelSize)) == 0;
}

int GlyphFont::measure(const std::string& text, int pixelSize)
{
    if (!setSize(pixelSize))
        return 0;
    long width = 0;
    // Advances are in 1/64 pixel, so the shift keeps whole pixels: 650 becomes 10. draw moves its
    // pen by the same truncated steps, so the two must change together for measured text to fit.
    // Each byte is looked up as a character code of its own.
    for (char c : text)
        if (FT_Load_Char(m_face, static_cast<unsigned char>(c), FT_LOAD_DEFAULT) == 0)
            width += m_face->glyph->advance.x >> 6;
    return static_cast<int>(width);
}

void GlyphFont::draw(
    Canvas& canvas, const std::string& text, float x, float y, int pixelSize, const Rgba& colour)
{
    if (!setSize(pixelSize))
        return;
    float pen = x;
    for (char c : text) {
        if (FT_Load_Char(m_face, static_cast<unsigned char>(c), FT_LOAD_RENDER) != 0)
            continue;
        FT_GlyphSlot g = m_face->glyph;
        // (pen, y) is a point on the baseline. bitmap_top counts upwards from it while canvas rows
        // grow downwards, hence the subtraction.
        int left = static_cast<int>(std::lround(pen)) + g->bitmap_left;
        int top = static_cast<int>(std::lround(y)) - g->bitmap_top;
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                float coverage
                    = g->bitmap.buffer[row * static_cast<unsigned>(std::abs(g->bitmap.pitch)) + col] / 255.f;
                canvas.blend(left + static_cast<int>(col), top + static_cast<int>(row), colour, coverage);
            }
        pen += static_cast<float>(g->advance.x >> 6);
    }
}

bool GlyphFont::writeBitmapFont(
    const std::string& fntPath, const std::string& pagePath, const BitmapStyle& style)
{
    if (!setSize(style.pixelSize)) {
        m_error = "cannot size the font";
        return false;
    }
    // The metrics belong to the size just set and are in 1/64 pixel too. The line grows by the
    // outline above and below, and the baseline moves down by the outline above.
    const int ascender = static_cast<int>(m_face->size->metrics.ascender >> 6);
    const int lineHeight = static_cast<int>(m_face->size->metrics.height >> 6) + 2 * style.outline;
    const int base = ascender + style.outline;
    const int pageWidth = 512;
    // Room for the outline on each side plus one empty pixel around it.
    const int pad = style.outline + 1;

    struct Glyph {
        int id, x, y, width, height, xOffset, yOffset, xAdvance;
        std::vector<float> mask; // coverage with the outline grown around it
        std::vector<float> ink; // the glyph's own coverage
    };
    std::vector<Glyph> glyphs;
    // Index of (x, y) in a glyph's coverage; the callers keep both inside the glyph.
    auto at = [](const Glyph& glyph, int x, int y) { return static_cast<std::size_t>(y * glyph.width + x); };
    int penX = 1, penY = 1, rowHeight = 0;
    for (int id = 32; id < 127; ++id) {
        if (FT_Load_Char(m_face, static_cast<FT_ULong>(id), FT_LOAD_RENDER) != 0)
            continue;
        // The face has a single glyph slot that the next load overwrites, so the coverage is
        // copied into the Glyph. The page can only be created once the layout has fixed its
        // height.
        FT_GlyphSlot g = m_face->glyph;
        Glyph glyph {};
        glyph.id = id;
        // A blank such as the space still gets a cell of 2 * pad each way, with no coverage, so
        // that its advance reaches the descriptor.
        glyph.width = static_cast<int>(g->bitmap.width) + 2 * pad;
        glyph.height = static_cast<int>(g->bitmap.rows) + 2 * pad;
        glyph.xOffset = g->bitmap_left - pad + style.outline;
        // Distance from the top of the line to the top of the cell. With ascender 30, outline 2
        // and bitmap_top 20, base is 32, pad is 3 and the offset is 9; the ink begins 3 rows
        // further down, at 12, which is 20 above the base.
        glyph.yOffset = base - g->bitmap_top - pad;
        glyph.xAdvance = static_cast<int>(g->advance.x >> 6) + style.outline;
        glyph.ink.assign(static_cast<std::size_t>(glyph.width * glyph.height), 0.f);
        const unsigned pitch = static_cast<unsigned>(std::abs(g->bitmap.pitch));
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col)
                glyph.ink[at(glyph, static_cast<int>(col) + pad, static_cast<int>(row) + pad)]
                    = g->bitmap.buffer[row * pitch + col] / 255.f;
        // The rim: the ink grown by a disc of the outline's radius.
        glyph.mask.assign(glyph.ink.size(), 0.f);
        const int r = style.outline;
        for (int y = 0; y < glyph.height; ++y)
            for (int x = 0; x < glyph.width; ++x) {
                float best = 0;
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx) {
                        int sx = x + dx, sy = y + dy;
                        if (sx < 0 || sy < 0 || sx >= glyph.width || sy >= glyph.height)
                            continue;
                        // The disc has a soft edge: with r = 2, an offset of (1, 1) weighs 1, (2,
                        // 0) weighs 0.5 and (2, 2) weighs 0. Taking the maximum rather than a sum
                        // keeps the mask within 0..1.
                        float weight = std::clamp(
                            static_cast<float>(r) + 0.5f - std::hypot(float(dx), float(dy)), 0.f, 1.f);
                        best = std::max(best, glyph.ink[at(glyph, sx, sy)] * weight);
                    }
                glyph.mask[at(glyph, x, y)] = best;
            }
        // Glyphs fill rows from left to right with a one-pixel gap. At penX 480 a glyph 32 wide
        // needs 513 pixels, so it starts a new row below the tallest glyph of the current one.
        if (penX + glyph.width + 1 > pageWidth) {
            penX = 1;
            penY += rowHeight + 1;
            rowHeight = 0;
        }
        glyph.x = penX;
        glyph.y = penY;
        penX += glyph.width + 1;
        rowHeight = std::max(rowHeight, glyph.height);
        glyphs.push_back(std::move(glyph));
    }
    // The height doubles from 64 until the last row and its gap fit: a need of 141 pixels gives
    // 256.
    int pageHeight = 64;
    while (pageHeight < penY + rowHeight + 1)
        pageHeight *= 2;

    Canvas page(pageWidth, pageHeight);
    for (const Glyph& glyph : glyphs)
        for (int y = 0; y < glyph.height; ++y)
            for (int x = 0; x < glyph.width; ++x) {
                std::size_t i = at(glyph, x, y);
                // The rim goes down first and the ink over it; the other way round the rim would
                // cover the letter.
                page.blend(glyph.x + x, glyph.y + y, style.rim, glyph.mask[i]);
                // The fill shades from top to bottom of the line, the same for every letter.
                float t
                    = static_cast<float>(glyph.yOffset + y - style.outline) / static_cast<float>(ascender);
                page.blend(glyph.x + x, glyph.y + y, mix(style.top, style.bottom, t), glyph.ink[i]);
            }
    // The page is written before the descriptor, so if it fails no descriptor is written that
    // refers to it.
    if (!page.writePng(pagePath)) {
        m_error = "cannot write " + pagePath;
        return false;
    }

    // The descriptor names the page without its directory. With no slash in the path, find_last_of
    // returns npos, and npos + 1 wraps to 0, which keeps the whole name.
    std::string pageName = pagePath.substr(pagePath.find_last_of('/') + 1);
    std::ofstream out(fntPath, std::ios::binary);
    out << "info face=\"" << m_face->family_name << "\" size=" << style.pixelSize
        << " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=1,1\n";
    out << "common lineHeight=" << lineHeight << " base=" << base << " scaleW=" << pageWidth
        << " scaleH=" << pageHeight << " pages=1 packed=0\n";
    out << "page id=0 file=\"" << pageName << "\"\n";
    out << "chars count=" << glyphs.size() << "\n";
    for (const Glyph& g : glyphs)
        out << "char id=" << g.id << " x=" << g.x << " y=" << g.y << " width=" << g.width
            << " height=" << g.height << " xoffset=" << g.xOffset << " yoffset=" << g.yOffset
            << " xadvance=" << g.xAdvance << " page=0 chnl=15\n";
    if (!out) {
        m_error = "cannot write " + fntPath;
        return false;
    }
    return true;
}

} // namespace galleryart
