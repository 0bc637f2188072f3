#include "engine/label/TextRenderer.h"

#include "engine/base/Log.h"
#include "engine/label/FontLookup.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

namespace engine {

namespace {

constexpr int kMaxTextureSide = 2048;
// Beyond these a label is larger than any texture; they only keep the arithmetic small.
constexpr float kMaxPixelsPerPoint = 16.f;
constexpr float kMaxFontPixels = 4096.f;

// A script-set box side in pixels, 0 when unset (or not a number).
long long scaledSide(float points, float scale)
{
    float pixels = points * scale;
    if (!std::isfinite(pixels) || pixels <= 0.f)
        return 0;
    return static_cast<long long>(std::min(pixels, 1e9f));
}

// One library and its faces for the life of the process: faces are costly to open and the
// labels of a game use a handful.
struct Faces {
    FT_Library library = nullptr;
    std::map<std::pair<std::string, int>, FT_Face> faces;
};

Faces& faces()
{
    static auto* s_faces = new Faces();
    if (!s_faces->library && FT_Init_FreeType(&s_faces->library) != 0)
        s_faces->library = nullptr;
    return *s_faces;
}

FT_Face openFace(const FontFaceLocation& location)
{
    if (!location.valid())
        return nullptr;
    Faces& f = faces();
    if (!f.library)
        return nullptr;
    auto key = std::make_pair(location.file, location.index);
    auto it = f.faces.find(key);
    if (it != f.faces.end())
        return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(f.library, location.file.c_str(), location.index, &face) != 0)
        face = nullptr;
    f.faces[key] = face; // failures are remembered too
    return face;
}

// A glyph as FreeType rendered it once: labels whose text changes every frame draw the
// same few glyphs again and again, and loading one (TrueType hinting included) was most
// of the cost of a label's text. Keyed by the faces asked for, the size and the code.
struct CachedGlyph {
    FT_Face face = nullptr; // the face that has it: the primary or the fallback
    bool rendered = false; // FreeType loaded it (else it draws nothing and has no advance)
    int advance = 0; // pixels
    int left = 0; // bitmap_left
    int top = 0; // bitmap_top
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> coverage; // rows * width, no padding
};

struct GlyphKey {
    FT_Face primary;
    FT_Face fallback;
    FT_UInt pixelSize;
    char32_t code;
    bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& k) const
    {
        std::size_t h = std::hash<const void*>()(k.primary);
        h = h * 31 + std::hash<const void*>()(k.fallback);
        h = h * 31 + k.pixelSize;
        return h * 31 + k.code;
    }
};

// Bounded: text from a server can name any number of glyphs and sizes. Past the budget
// the cache starts again, which costs time, never memory.
constexpr std::size_t kGlyphCacheBytes = 8u << 20;

// The glyphs below U+0080 of one face pair and size, reached without hashing: most label
// text is digits and Latin letters. The pointers are into the glyph map, whose entries
// stay where they are until the cache starts again, which drops these rows too.
struct AsciiGlyphs {
    FT_Face primary = nullptr;
    FT_Face fallback = nullptr;
    FT_UInt pixelSize = 0;
    std::array<const CachedGlyph*, 128> glyphs {};
};

struct GlyphCache {
    std::unordered_map<GlyphKey, CachedGlyph, GlyphKeyHash> glyphs;
    std::size_t bytes = 0;
    std::map<FT_Face, FT_UInt> pixelSizes; // the size each face is set to
    std::vector<std::unique_ptr<AsciiGlyphs>> ascii; // one per face pair and size in use
    AsciiGlyphs* lastAscii = nullptr; // the row asked for last: labels come in runs
};

GlyphCache& glyphCache()
{
    static auto* s_cache = new GlyphCache();
    return *s_cache;
}

void setPixelSize(FT_Face face, FT_UInt pixelSize)
{
    auto& sizes = glyphCache().pixelSizes;
    auto it = sizes.find(face);
    if (it != sizes.end() && it->second == pixelSize)
        return;
    FT_Set_Pixel_Sizes(face, 0, pixelSize);
    sizes[face] = pixelSize;
}

AsciiGlyphs& asciiGlyphs(GlyphCache& cache, FT_Face primary, FT_Face fallback, FT_UInt pixelSize)
{
    auto matches = [&](const AsciiGlyphs& row) {
        return row.primary == primary && row.fallback == fallback && row.pixelSize == pixelSize;
    };
    if (cache.lastAscii && matches(*cache.lastAscii))
        return *cache.lastAscii;
    for (const auto& row : cache.ascii)
        if (matches(*row)) {
            cache.lastAscii = row.get();
            return *row;
        }
    auto row = std::make_unique<AsciiGlyphs>();
    row->primary = primary;
    row->fallback = fallback;
    row->pixelSize = pixelSize;
    cache.bytes += sizeof(AsciiGlyphs); // within the budget: any number of sizes can be asked for
    cache.lastAscii = row.get();
    cache.ascii.push_back(std::move(row));
    return *cache.lastAscii;
}

const CachedGlyph& loadedGlyph(FT_Face primary, FT_Face fallback, FT_UInt pixelSize, char32_t code);

// The reference is good until the next call.
const CachedGlyph& cachedGlyph(FT_Face primary, FT_Face fallback, FT_UInt pixelSize, char32_t code)
{
    if (code >= 128)
        return loadedGlyph(primary, fallback, pixelSize, code);
    GlyphCache& cache = glyphCache();
    if (const CachedGlyph* known = asciiGlyphs(cache, primary, fallback, pixelSize).glyphs[code])
        return *known;
    const CachedGlyph& glyph = loadedGlyph(primary, fallback, pixelSize, code);
    // Asked for again: loading may have started the cache again, rows included.
    asciiGlyphs(cache, primary, fallback, pixelSize).glyphs[code] = &glyph;
    return glyph;
}

// The glyph from the map, loaded through FreeType the first time.
const CachedGlyph& loadedGlyph(FT_Face primary, FT_Face fallback, FT_UInt pixelSize, char32_t code)
{
    GlyphCache& cache = glyphCache();
    GlyphKey key { primary, fallback, pixelSize, code };
    auto it = cache.glyphs.find(key);
    if (it != cache.glyphs.end())
        return it->second;
    CachedGlyph g;
    g.face = primary;
    if (FT_Get_Char_Index(primary, code) == 0 && fallback && FT_Get_Char_Index(fallback, code) != 0)
        g.face = fallback;
    setPixelSize(g.face, pixelSize);
    // One load gives the advance and the bitmap (rendering does not change the advance).
    if (FT_Load_Char(g.face, code, FT_LOAD_RENDER) == 0) {
        const FT_GlyphSlot slot = g.face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        g.rendered = true;
        g.advance = static_cast<int>(slot->advance.x >> 6);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bm.width);
        g.rows = static_cast<int>(bm.rows);
        g.coverage.resize(static_cast<std::size_t>(bm.width) * bm.rows);
        const auto pitch = static_cast<unsigned>(std::abs(bm.pitch));
        for (unsigned row = 0; row < bm.rows; ++row)
            std::copy_n(bm.buffer + row * pitch, bm.width, g.coverage.data() + row * bm.width);
    }
    if (cache.bytes + g.coverage.size() + sizeof(CachedGlyph) > kGlyphCacheBytes) {
        cache.glyphs.clear();
        cache.ascii.clear();
        cache.lastAscii = nullptr;
        cache.bytes = 0;
    }
    cache.bytes += g.coverage.size() + sizeof(CachedGlyph);
    return cache.glyphs.emplace(key, std::move(g)).first->second;
}

bool isWide(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x3000 && c <= 0x303F);
}

// Max of the coverage over a disc of the radius: the stroke's coverage. The disc is cut
// into rows: for each source row the running max over a window widening by one pixel a
// step serves every output row whose disc row has that half-width, so the cost per
// pixel grows with the radius, not with its square.
std::vector<std::uint8_t> dilateInside(const std::vector<std::uint8_t>& in, int w, int h, float radius)
{
    std::vector<std::uint8_t> out(in.size(), 0);
    const int r = static_cast<int>(std::ceil(radius));
    const float limit = radius * radius + 0.5f;
    // halfWidths[k] lists the dy whose disc row reaches exactly k pixels to each side.
    std::vector<std::vector<int>> halfWidths(static_cast<std::size_t>(r) + 1);
    for (int dy = -r; dy <= r; ++dy) {
        float room = limit - static_cast<float>(dy * dy);
        if (room < 0.f)
            continue;
        int k = std::min(r, static_cast<int>(std::sqrt(room)));
        while (k < r && static_cast<float>((k + 1) * (k + 1)) <= room)
            ++k;
        while (k > 0 && static_cast<float>(k * k) > room)
            --k;
        halfWidths[static_cast<std::size_t>(k)].push_back(dy);
    }
    const auto width = static_cast<std::size_t>(w);
    std::vector<std::uint8_t> window(width);
    for (int sy = 0; sy < h; ++sy) {
        const std::uint8_t* row = &in[static_cast<std::size_t>(sy) * width];
        if (std::all_of(row, row + width, [](std::uint8_t v) { return v == 0; }))
            continue; // the padding and the gaps between lines add nothing
        std::copy(row, row + width, window.begin());
        for (int k = 0; k <= r; ++k) {
            if (k > 0) {
                // Widen every window by one pixel on each side.
                for (int x = 0; x < w; ++x) {
                    std::uint8_t& best = window[static_cast<std::size_t>(x)];
                    if (x - k >= 0)
                        best = std::max(best, row[x - k]);
                    if (x + k < w)
                        best = std::max(best, row[x + k]);
                }
            }
            for (int dy : halfWidths[static_cast<std::size_t>(k)]) {
                int y = sy - dy;
                if (y < 0 || y >= h)
                    continue;
                std::uint8_t* target = &out[static_cast<std::size_t>(y) * width];
                for (std::size_t x = 0; x < width; ++x)
                    target[x] = std::max(target[x], window[x]);
            }
        }
    }
    return out;
}

} // namespace

std::vector<std::uint8_t> dilateCoverage(
    const std::vector<std::uint8_t>& coverage, int width, int height, float radius)
{
    if (width <= 0 || height <= 0
        || coverage.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)
        || !std::isfinite(radius) || radius < 0.f)
        return coverage;
    return dilateInside(coverage, width, height, std::min(radius, static_cast<float>(kMaxTextureSide)));
}

float clampedStrokeSize(const TextStyle& style)
{
    if (!style.stroke || !std::isfinite(style.strokeSize) || style.strokeSize <= 0.f)
        return 0.f;
    return std::min(style.strokeSize, kMaxStrokeSize);
}

namespace {

// The code point at text[i], moving i past it; malformed bytes give U+FFFD, one per byte.
char32_t nextCode(const unsigned char* p, std::size_t n, std::size_t& i)
{
    unsigned char c = p[i];
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0) {
        ++i;
        return 0xFFFD;
    }
    char32_t code = extra == 0 ? c : static_cast<char32_t>(c & (0x3F >> extra));
    for (std::size_t k = 1; k <= static_cast<std::size_t>(extra); ++k) {
        if (i + k >= n || (p[i + k] & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        code = (code << 6) | (p[i + k] & 0x3Fu);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return code;
}

long long widthOf(const std::vector<TextLayout::Glyph>& glyphs, std::size_t begin, std::size_t end)
{
    long long w = 0;
    for (std::size_t k = begin; k < end; ++k)
        w += glyphs[k].advance;
    return w;
}

} // namespace

std::vector<char32_t> decodeUtf8(const std::string& text)
{
    std::vector<char32_t> out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size())
        out.push_back(nextCode(p, text.size(), i));
    return out;
}

bool layoutText(const std::string& utf8, const TextStyle& style, TextLayout& out)
{
    out.width = out.height = 0;
    out.glyphs.clear();
    out.lines.clear();
    // A label lays out again and again with one font: its faces are looked up once. Faces
    // stay open for good, and a name once found keeps its face (findFontFace caches it).
    if (!out.primary || out.fontName != style.fontName) {
        out.primary = openFace(findFontFace(style.fontName));
        out.fallback = out.primary ? openFace(findCjkFallbackFace()) : nullptr;
        out.fontName = style.fontName;
    }
    FT_Face primary = out.primary;
    if (!primary)
        return false;
    FT_Face fallback = out.fallback;
    // Every size from a script is bounded before it meets an integer: NaN, infinities and
    // absurd values must neither overflow nor turn into hours of work.
    float scale = std::isfinite(style.pixelsPerPoint) && style.pixelsPerPoint > 0.f
        ? std::min(style.pixelsPerPoint, kMaxPixelsPerPoint)
        : 1.f;
    float fontPixels = style.fontSize * scale;
    auto pixelSize = static_cast<FT_UInt>(
        std::isfinite(fontPixels) ? std::clamp(std::round(fontPixels), 1.f, kMaxFontPixels) : 1.f);
    setPixelSize(primary, pixelSize);

    long long ascender = primary->size->metrics.ascender >> 6;
    long long descender = -(primary->size->metrics.descender >> 6);
    long long lineHeight = std::max<long long>(primary->size->metrics.height >> 6, ascender + descender);
    float strokePixels = clampedStrokeSize(style) * scale;
    int pad = static_cast<int>(std::ceil(strokePixels));
    long long boxWidth = scaledSide(style.dimensions.width, scale);
    long long boxHeight = scaledSide(style.dimensions.height, scale);
    long long maxWidth = boxWidth > 0 ? boxWidth - 2 * pad : 0;

    // Lay out: glyphs per line, wrapping at spaces (or between wide characters). The last
    // line always ends at the end of the glyphs; a wrapped line's trailing spaces stay in
    // the glyphs, outside every line.
    std::vector<TextLayout::Glyph>& glyphs = out.glyphs;
    std::vector<TextLayout::Line>& lines = out.lines;
    lines.push_back(TextLayout::Line());
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t code = nextCode(bytes, utf8.size(), i);
        if (code == '\n') {
            lines.push_back(TextLayout::Line { glyphs.size(), glyphs.size(), 0 });
            continue;
        }
        if (code == '\r')
            continue;
        TextLayout::Glyph g;
        g.code = code;
        g.advance = cachedGlyph(primary, fallback, pixelSize, code).advance;
        TextLayout::Line& line = lines.back();
        if (maxWidth > 0 && line.width + g.advance > maxWidth && line.end > line.begin && code != ' ') {
            // Move the unfinished word down, unless the line holds nothing else.
            std::size_t cut = line.end;
            if (!isWide(code)) {
                while (cut > line.begin && glyphs[cut - 1].code != ' ' && !isWide(glyphs[cut - 1].code))
                    --cut;
                if (cut == line.begin)
                    cut = line.end;
            }
            const std::size_t carriedEnd = line.end;
            line.end = cut;
            while (line.end > line.begin && glyphs[line.end - 1].code == ' ')
                --line.end;
            line.width = widthOf(glyphs, line.begin, line.end);
            lines.push_back(TextLayout::Line { cut, carriedEnd, widthOf(glyphs, cut, carriedEnd) });
        }
        glyphs.push_back(g);
        lines.back().end = glyphs.size();
        lines.back().width += g.advance;
    }

    long long textWidth = 0;
    for (const TextLayout::Line& line : lines)
        textWidth = std::max(textWidth, line.width);
    long long textHeight = lineHeight * static_cast<long long>(lines.size());
    if (textWidth == 0 && boxWidth <= 0)
        return true; // nothing to draw: an empty texture
    // A texture larger than GL can hold would be lost anyway; huge dimensions from a
    // script must not exhaust memory either.
    out.width = static_cast<int>(
        std::clamp<long long>(boxWidth > 0 ? boxWidth : textWidth + 2 * pad, 1, kMaxTextureSide));
    out.height = static_cast<int>(
        std::clamp<long long>(boxHeight > 0 ? boxHeight : textHeight + 2 * pad, 1, kMaxTextureSide));

    long long innerHeight = out.height - 2 * pad;
    out.top = pad;
    if (style.vAlignment == TextVAlignment::Center)
        out.top = pad + (innerHeight - textHeight) / 2;
    else if (style.vAlignment == TextVAlignment::Bottom)
        out.top = pad + innerHeight - textHeight;
    out.pixelSize = pixelSize;
    out.ascender = ascender;
    out.lineHeight = lineHeight;
    out.pad = pad;
    out.strokePixels = strokePixels;
    out.hAlignment = style.hAlignment;
    out.fillColor = style.fillColor;
    out.strokeColor = style.strokeColor;
    return true;
}

void rasterText(const TextLayout& layout, RenderedText& out, bool premultiplied)
{
    out.width = out.height = 0;
    out.premultiplied = premultiplied;
    out.rgba.clear();
    if (layout.width <= 0 || layout.height <= 0)
        return;
    const int width = layout.width;
    const int height = layout.height;
    const int pad = layout.pad;
    // Both sides are clamped to [1, kMaxTextureSide] by the layout, so neither the casts
    // nor the products below can go wrong.
    const std::size_t pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Kept from call to call: text changing every frame rasterises again and again.
    static auto* s_coverage = new std::vector<std::uint8_t>();
    std::vector<std::uint8_t>& coverage = *s_coverage;
    coverage.assign(pixelCount, 0);
    for (std::size_t li = 0; li < layout.lines.size(); ++li) {
        const TextLayout::Line& line = layout.lines[li];
        long long lineTop = layout.top + static_cast<long long>(li) * layout.lineHeight;
        if (lineTop >= height)
            break; // below the texture, as every later line
        if (lineTop + layout.lineHeight < 0)
            continue;
        long long innerWidth = width - 2 * pad;
        long long x = pad;
        if (layout.hAlignment == TextHAlignment::Center)
            x = pad + (innerWidth - line.width) / 2;
        else if (layout.hAlignment == TextHAlignment::Right)
            x = pad + innerWidth - line.width;
        long long baseline = lineTop + layout.ascender;
        for (std::size_t gi = line.begin; gi < line.end; ++gi) {
            const TextLayout::Glyph& g = layout.glyphs[gi];
            if (x >= width)
                break;
            // Looked up again: the cache may have started again since the layout.
            const CachedGlyph& cg = cachedGlyph(layout.primary, layout.fallback, layout.pixelSize, g.code);
            if (cg.rendered) {
                long long left = x + cg.left;
                long long rowTop = baseline - cg.top;
                // The part of the bitmap inside the image.
                long long col0 = std::max<long long>(0, -left);
                long long col1 = std::min<long long>(cg.width, width - left);
                for (int row = 0; row < cg.rows && col0 < col1; ++row) {
                    long long y = rowTop + row;
                    if (y < 0 || y >= height)
                        continue;
                    const std::uint8_t* src = cg.coverage.data()
                        + static_cast<std::size_t>(row) * static_cast<std::size_t>(cg.width);
                    std::uint8_t* dst
                        = coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
                    for (long long col = col0; col < col1; ++col) {
                        std::uint8_t& d = dst[left + col];
                        d = std::max(d, src[col]);
                    }
                }
            }
            x += g.advance;
        }
    }

    out.width = width;
    out.height = height;

    const Color3B& fill = layout.fillColor;
    const Color3B& strokeColour = layout.strokeColor;
    // Texture2D's premultiplication: what an image file's texels get, and labels had.
    auto premultiply = [](unsigned channel, unsigned alpha) {
        return static_cast<std::uint8_t>((channel * alpha + 127) / 255);
    };
    std::vector<std::uint8_t> strokeCoverage;
    if (layout.strokePixels > 0.f)
        strokeCoverage = dilateCoverage(coverage, width, height, layout.strokePixels);
    if (strokeCoverage.empty()) {
        // Fill alone: the colour where anything covers, the coverage as alpha (what the
        // blend below gives without a stroke, without its per-pixel rounding). One texel
        // per coverage level, looked up.
        std::array<std::array<std::uint8_t, 4>, 256> texels {};
        for (unsigned c = 1; c < 256; ++c) {
            auto a = static_cast<std::uint8_t>(c);
            texels[c] = premultiplied ? std::array<std::uint8_t, 4> { premultiply(fill.r, c),
                premultiply(fill.g, c), premultiply(fill.b, c), a }
                                      : std::array<std::uint8_t, 4> { fill.r, fill.g, fill.b, a };
        }
        out.rgba.resize(pixelCount * 4); // every byte is written below
        std::uint8_t* p = out.rgba.data();
        for (std::size_t i = 0; i < pixelCount; ++i, p += 4)
            std::memcpy(p, texels[coverage[i]].data(), 4);
        return;
    }
    out.rgba.assign(pixelCount * 4, 0);
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        float af = coverage[i] / 255.f;
        float as = strokeCoverage[i] / 255.f;
        float a = af + as * (1.f - af);
        std::uint8_t* p = &out.rgba[i * 4];
        if (a <= 0.f)
            continue;
        // Fill over stroke, straight alpha.
        auto channel = [&](std::uint8_t f, std::uint8_t st) {
            return static_cast<std::uint8_t>(std::lround((f * af + st * as * (1.f - af)) / a));
        };
        p[0] = channel(fill.r, strokeColour.r);
        p[1] = channel(fill.g, strokeColour.g);
        p[2] = channel(fill.b, strokeColour.b);
        p[3] = static_cast<std::uint8_t>(std::lround(a * 255.f));
        if (premultiplied)
            for (int k = 0; k < 3; ++k)
                p[k] = premultiply(p[k], p[3]);
    }
}

bool renderText(const std::string& utf8, const TextStyle& style, RenderedText& out)
{
    TextLayout layout;
    if (!layoutText(utf8, style, layout)) {
        out = RenderedText();
        return false;
    }
    rasterText(layout, out);
    return true;
}

} // namespace engine
