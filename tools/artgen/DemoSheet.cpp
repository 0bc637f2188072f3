/*
 * Paints six small pictures from formulas, packs them into one RGBA sheet and writes that as a PNG
 * with a property list telling where each frame lies. A single loop copies a picture's pixels and
 * appends its list entry, so sheet and list come from the same numbers. The order of the pictures
 * matters: index 3 is stored turned and index 4 trimmed, so reordering them changes which shape
 * takes those paths. The PNG is written first, then the list.
 */
#include "DemoSheet.h"

#include "engine/renderer/FrameCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace artgen {

namespace {

// The painters use fixed coordinates such as the centre 24, so a new size means changing them too.
// With 4 pixels between cells, four columns need 208 of the sheet's 256 pixels and two rows 104 of
// its 128.
constexpr int kFrame = 48;

// The defaults make Pixel {} fully transparent, which the painters return where nothing is drawn.
struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

using Image = std::vector<Pixel>; // kFrame x kFrame, top row first

// Adding a half samples each pixel at its centre, which makes shapes around 24 symmetric: pixels
// 23 and 24 are sampled at 23.5 and 24.5, equally far from the middle.
Image paint(const std::function<Pixel(float x, float y)>& shader)
{
    Image image(kFrame * kFrame);
    for (int y = 0; y < kFrame; ++y)
        for (int x = 0; x < kFrame; ++x)
            image[static_cast<std::size_t>(y * kFrame + x)]
                = shader(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    return image;
}

// The demo frames: a ball, a hoop, a court tile, an arrow (asymmetric, for the rotated
// slot), a small dot (mostly empty, for the trimmed slot) and a striped flag.
std::vector<Image> frames()
{
    std::vector<Image> out;
    out.push_back(paint([](float x, float y) {
        float dx = x - 24, dy = y - 24, d = std::sqrt(dx * dx + dy * dy);
        if (d > 22)
            return Pixel {};
        // The seams are a cross through the centre and a ring of radius 14.
        bool seam = std::fabs(dx) < 1.2f || std::fabs(dy) < 1.2f || std::fabs(d - 14) < 1.0f;
        return seam ? Pixel { 40, 20, 10, 255 } : Pixel { 235, 120, 30, 255 };
    }));
    out.push_back(paint([](float x, float y) {
        // An ellipse with half-axes 20 and 6. Here d is a squared measure that equals 1 on the
        // curve, so the band from 0.8 to 1.2 draws the rim.
        float dx = (x - 24) / 20, dy = (y - 14) / 6, d = dx * dx + dy * dy;
        if (d > 0.8f && d < 1.2f)
            return Pixel { 220, 40, 30, 255 };
        // Diagonal stripes repeat every 6 pixels inside a net whose half-width shrinks from 18 at
        // y 16 to 9.6 at y 44. The rim is tested first and covers the net where they meet.
        if (y > 16 && y < 44 && std::fmod(x + y, 6.f) < 1.f && std::fabs(x - 24) < 18 - (y - 16) * 0.3f)
            return Pixel { 240, 240, 240, 255 };
        return Pixel {};
    }));
    out.push_back(paint([](float x, float y) {
        bool line = std::fabs(x - 24) < 1 || std::fabs(y - 24) < 1;
        return line ? Pixel { 250, 250, 250, 255 } : Pixel { 190, 140, 80, 255 };
    }));
    out.push_back(paint([](float x, float y) {
        // Points right; the top half is lighter so a wrong turn or flip shows.
        bool shaft = x > 4 && x < 30 && std::fabs(y - 24) < 6;
        // The head's half-height is 44 - x, so it narrows from 14 at x 30 to nothing at the tip.
        bool head = x >= 30 && x < 44 && std::fabs(y - 24) < (44 - x);
        if (!shaft && !head)
            return Pixel {};
        return y < 24 ? Pixel { 80, 200, 255, 255 } : Pixel { 20, 90, 200, 255 };
    }));
    out.push_back(paint([](float x, float y) {
        // A disc of radius 6 around (30, 16), off centre so that trimming gives a non-zero offset.
        float dx = x - 30, dy = y - 16;
        return dx * dx + dy * dy < 36 ? Pixel { 250, 230, 40, 255 } : Pixel {};
    }));
    out.push_back(paint([](float x, float y) {
        (void)x;
        // Six bands of 8 pixels, white first and then alternating with green.
        int band = static_cast<int>(y) / 8;
        return band % 2 ? Pixel { 30, 160, 70, 255 } : Pixel { 250, 250, 250, 255 };
    }));
    return out;
}

} // namespace

bool writeDemoSheet(const std::string& folder, const std::string& name, std::string& error)
{
    std::vector<Image> images = frames();
    const int columns = 4, sheetW = 256, sheetH = 128;
    std::vector<std::uint8_t> sheet(static_cast<std::size_t>(sheetW * sheetH) * 4, 0);
    // Does no bounds check, so the cell layout has to stay inside the sheet.
    auto put = [&](int x, int y, const Pixel& p) {
        std::uint8_t* q = &sheet[static_cast<std::size_t>(y * sheetW + x) * 4];
        q[0] = p.r, q[1] = p.g, q[2] = p.b, q[3] = p.a;
    };

    std::ostringstream frameList;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const Image& image = images[i];
        // Two pixels of padding between cells keep linear filtering from bleeding.
        int cellX = static_cast<int>(i % columns) * (kFrame + 4) + 2;
        // Index 4 starts the second row, at x 2 and y 54.
        int cellY = static_cast<int>(i / columns) * (kFrame + 4) + 2;
        bool rotated = i == 3;
        // The drawn bounds, for the trimmed frame.
        int minX = 0, minY = 0, maxX = kFrame, maxY = kFrame;
        if (i == 4) {
            // Starting with minimum and maximum swapped lets the first drawn pixel set all four.
            // The maximum is one past the last pixel, so width is a plain difference: the dot
            // gives 24 to 36 and 10 to 22, a 12 x 12 rectangle.
            minX = kFrame, minY = kFrame, maxX = 0, maxY = 0;
            for (int y = 0; y < kFrame; ++y)
                for (int x = 0; x < kFrame; ++x)
                    if (image[static_cast<std::size_t>(y * kFrame + x)].a) {
                        minX = std::min(minX, x), maxX = std::max(maxX, x + 1);
                        minY = std::min(minY, y), maxY = std::max(maxY, y + 1);
                    }
        }
        int w = maxX - minX, h = maxY - minY;
        for (int y = minY; y < maxY; ++y)
            for (int x = minX; x < maxX; ++x) {
                const Pixel& p = image[static_cast<std::size_t>(y * kFrame + x)];
                int lx = x - minX, ly = y - minY;
                // The top-left pixel goes to the right end of the first row, and the top row
                // becomes the right-hand column.
                if (rotated)
                    put(cellX + (h - 1 - ly), cellY + lx, p); // turned 90° clockwise
                else
                    put(cellX + lx, cellY + ly, p);
            }
        // The trimmed rectangle's centre relative to the original's, y up.
        float offsetX = static_cast<float>(minX + maxX - kFrame) / 2.f;
        // For the dot, offsetX is (24 + 36 - 48) / 2 = 6 and offsetY is (48 - 10 - 22) / 2 = 8:
        // right of the centre and above it.
        float offsetY = static_cast<float>(kFrame - minY - maxY) / 2.f;
        // Names count from 1 while i counts from 0. The width and height are those before turning,
        // also for the rotated frame.
        frameList << "<key>" << name << ".swf" << i + 1 << ".png</key><dict>"
                  << "<key>frame</key><string>{{" << cellX << "," << cellY << "},{" << w << "," << h
                  << "}}</string>"
                  << "<key>offset</key><string>{" << offsetX << "," << offsetY << "}</string>"
                  << "<key>rotated</key>" << (rotated ? "<true/>" : "<false/>")
                  << "<key>sourceColorRect</key><string>{{" << minX << "," << minY << "},{" << w << "," << h
                  << "}}</string>"
                  << "<key>sourceSize</key><string>{" << kFrame << "," << kFrame << "}</string></dict>\n";
    }

    std::string pngPath = folder + "/" + name + ".png";
    if (!engine::writePng(pngPath, sheet.data(), sheetW, sheetH)) {
        error = "cannot write " + pngPath;
        return false;
    }
    std::string plistPath = folder + "/" + name + ".plist";
    std::ofstream plist(plistPath);
    plist << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
             "<plist version=\"1.0\">\n<dict>\n<key>frames</key>\n<dict>\n"
          << frameList.str()
          << "</dict>\n<key>metadata</key>\n<dict><key>format</key><integer>2</integer>"
             "<key>size</key><string>{"
          << sheetW << "," << sheetH << "}</string><key>textureFileName</key><string>" << name
          << ".png</string></dict>\n</dict>\n</plist>\n";
    if (!plist) {
        error = "cannot write " + plistPath;
        return false;
    }
    return true;
}

} // namespace artgen
