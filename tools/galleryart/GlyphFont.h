#pragma once

#include "Canvas.h"

#include <string>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace galleryart {

// One TrueType face through FreeType: text drawn onto canvases and bitmap fonts written
// as a page image with its text-format ".fnt" description.
class GlyphFont {
public:
    GlyphFont() = default;
    ~GlyphFont();
    GlyphFont(const GlyphFont&) = delete;
    GlyphFont& operator=(const GlyphFont&) = delete;

    bool open(const std::string& file, int faceIndex);
    const std::string& error() const { return m_error; }

    // The advance width of an ASCII text at the pixel size.
    int measure(const std::string& text, int pixelSize);
    // ASCII text with its baseline at y, starting at x.
    void draw(Canvas& canvas, const std::string& text, float x, float y, int pixelSize, const Rgba& colour);

    struct BitmapStyle {
        int pixelSize = 40;
        int outline = 3; // dark rim, in pixels
        Rgba top { 1.f, 0.93f, 0.45f, 1 };
        Rgba bottom { 1.f, 0.55f, 0.12f, 1 };
        Rgba rim { 0.16f, 0.07f, 0.02f, 1 };
    };
    // Printable ASCII into pagePath (a PNG) and fntPath; the page file is named in the
    // description by its base name, so the two lie side by side.
    bool writeBitmapFont(const std::string& fntPath, const std::string& pagePath, const BitmapStyle& style);

private:
    bool setSize(int pixelSize);

    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    std::string m_error;
};

} // namespace galleryart
