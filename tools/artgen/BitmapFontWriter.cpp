/*
 * Turns a string of characters into a one-page bitmap font, made of a picture and a text
 * description of where each glyph lies in it. The characters are decoded, sorted, rendered one at
 * a time, placed in rows and copied into an RGBA page. The list of cells links the steps:
 * rendering fills in the images, packing the positions, and both outputs read them. Nothing is
 * written until the page is complete, and the picture is written before its description.
 */
#include "BitmapFontWriter.h"

#include "engine/label/TextRenderer.h"
#include "engine/renderer/FrameCapture.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace artgen {

bool writeBitmapFont(const std::string& folder, const std::string& name, const std::string& fontName,
    float size, float outline, const std::string& characters, std::string& error)
{
    engine::TextStyle style;
    style.fontName = fontName;
    style.fontSize = size;
    style.stroke = outline > 0.f;
    style.strokeSize = outline;
    style.strokeColor = engine::Color3B { 20, 20, 40 };

    struct Cell {
        char32_t code;
        engine::RenderedText image;
        int x = 0, y = 0;
    };
    std::vector<Cell> cells;
    int lineHeight = 0;
    std::vector<char32_t> codes = engine::decodeUtf8(characters);
    std::sort(codes.begin(), codes.end());
    // std::unique drops only neighbouring duplicates, so the sort must come first. It also puts
    // the char lines in ascending code order.
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    for (char32_t code : codes) {
        std::string one;
        // Back to UTF-8 for the renderer.
        if (code < 0x80) {
            one = static_cast<char>(code);
        } else if (code < 0x800) {
            // The lead byte holds the top bits and each following byte six more: 0xE9 becomes 0xC3
            // 0xA9.
            one = { static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F)) };
        } else if (code < 0x10000) {
            one = { static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                static_cast<char>(0x80 | (code & 0x3F)) };
        } else {
            one = { static_cast<char>(0xF0 | (code >> 18)), static_cast<char>(0x80 | ((code >> 12) & 0x3F)),
                static_cast<char>(0x80 | ((code >> 6) & 0x3F)), static_cast<char>(0x80 | (code & 0x3F)) };
        }
        Cell cell { code, {}, 0, 0 };
        if (!engine::renderText(one, style, cell.image)) {
            error = "cannot find font " + fontName;
            return false;
        }
        // The tallest glyph sets the height of all rows, so packing has to wait until the last
        // glyph is rendered.
        lineHeight = std::max(lineHeight, cell.image.height);
        cells.push_back(std::move(cell));
    }
    if (cells.empty()) {
        error = "no characters to render";
        return false;
    }

    // Shelf packing into a 256-wide page, two pixels apart.
    const int pageW = 256;
    int x = 0, y = 0;
    for (Cell& cell : cells) {
        // The gap counts towards the width: glyphs 30 wide advance by 32, the eighth ends exactly
        // at 256 and still fits, and the ninth starts a new row.
        if (x + cell.image.width + 2 > pageW) {
            x = 0;
            y += lineHeight + 2;
        }
        cell.x = x;
        cell.y = y;
        x += cell.image.width + 2;
    }
    int pageH = 1;
    // Grows to the next power of two that holds the last row: with y at 64 and a line height of 30
    // the bottom is 94, so the page is 128 high.
    while (pageH < y + lineHeight)
        pageH *= 2;
    if (pageH > 2048) {
        error = "too many characters for one page";
        return false;
    }
    std::vector<std::uint8_t> page(static_cast<std::size_t>(pageW * pageH) * 4, 0);
    // Copies whole pixel rows. Glyphs lower than the line height sit at the top of their row, and
    // the rest of the page stays transparent.
    for (const Cell& cell : cells)
        for (int row = 0; row < cell.image.height; ++row)
            std::copy_n(&cell.image.rgba[static_cast<std::size_t>(row * cell.image.width) * 4],
                static_cast<std::size_t>(cell.image.width) * 4,
                &page[static_cast<std::size_t>((cell.y + row) * pageW + cell.x) * 4]);

    std::string pagePath = folder + "/" + name + ".png";
    if (!engine::writePng(pagePath, page.data(), pageW, pageH)) {
        error = "cannot write " + pagePath;
        return false;
    }
    std::string fntPath = folder + "/" + name + ".fnt";
    std::ofstream fnt(fntPath);
    fnt << "info face=\"" << fontName << "\" size=" << static_cast<int>(size)
        << " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=2,2\n"
        << "common lineHeight=" << lineHeight << " base=" << lineHeight << " scaleW=" << pageW
        << " scaleH=" << pageH << " pages=1 packed=0\n"
        << "page id=0 file=\"" << name << ".png\"\n"
        << "chars count=" << cells.size() << "\n";
    // The advance is the image width, so glyphs are set side by side with no extra offset.
    for (const Cell& cell : cells)
        fnt << "char id=" << static_cast<unsigned long>(cell.code) << " x=" << cell.x << " y=" << cell.y
            << " width=" << cell.image.width << " height=" << cell.image.height
            << " xoffset=0 yoffset=0 xadvance=" << cell.image.width << " page=0 chnl=15\n";
    // A failed open leaves the stream in a failed state in which later writes do nothing, so one
    // check at the end covers it.
    if (!fnt) {
        error = "cannot write " + fntPath;
        return false;
    }
    return true;
}

} // namespace artgen
