/*
 * Packs named images into rows on one page of a given size, then writes the page as a PNG and the
 * frame rectangles as a property list. Adding an image only stores it; packing, pasting and both
 * files happen in the write, which leaves the stored images as they were. Positions are kept by
 * entry index, so images can be packed in one order and listed in another. A page that is too
 * small is reported before either file is touched, while a property list that fails leaves the new
 * PNG behind.
 */
#include "Sheet.h"

#include <algorithm>
#include <fstream>
#include <numeric>

namespace galleryart {

void Sheet::add(const std::string& name, Canvas image)
{
    m_entries.push_back({ name, std::move(image) });
}

bool Sheet::write(
    const std::string& plistPath, const std::string& pngPath, int width, int height, std::string* error) const
{
    // Tallest first packs rows tightly; the frames keep the order they were added in the
    // property list.
    std::vector<std::size_t> order(m_entries.size());
    std::iota(order.begin(), order.end(), 0);
    // The sort is stable, so images of equal height stay in the order they were added and the same
    // input gives the same layout.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return m_entries[a].image.height() > m_entries[b].image.height();
    });

    struct Place {
        int x = 0, y = 0;
    };
    // Indexed like m_entries, not like order, so the paste and listing loops can walk the entries
    // directly.
    std::vector<Place> places(m_entries.size());
    const int gap = 2;
    int x = gap, y = gap, rowHeight = 0;
    for (std::size_t i : order) {
        const Canvas& image = m_entries[i].image;
        // On a 512-wide page with x at 326, a 400-wide image would need 728, so it starts a new
        // row at x 2; after a 72-high row at y 2 that row begins at y 76.
        if (x + image.width() + gap > width) {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        // Starting a new row cannot help an image wider than the page less both gaps, so the width
        // is tested again here along with the height.
        if (image.width() + 2 * gap > width || y + image.height() + gap > height) {
            *error
                = "the images do not fit a " + std::to_string(width) + "x" + std::to_string(height) + " page";
            return false;
        }
        places[i] = { x, y };
        x += image.width() + gap;
        rowHeight = std::max(rowHeight, image.height());
    }

    Canvas page(width, height);
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        page.paste(m_entries[i].image, places[i].x, places[i].y);
    if (!page.writePng(pngPath)) {
        *error = "cannot write " + pngPath;
        return false;
    }

    // Without a slash find_last_of gives npos, and adding 1 wraps to 0, so the whole path is the
    // name.
    std::string pageName = pngPath.substr(pngPath.find_last_of('/') + 1);
    std::ofstream out(plistPath, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n    <key>frames</key>\n    <dict>\n";
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Canvas& image = m_entries[i].image;
        // Nothing is trimmed or rotated, so the offset is zero and the source size equals the
        // frame size.
        std::string w = std::to_string(image.width()), h = std::to_string(image.height());
        out << "        <key>" << m_entries[i].name << "</key>\n        <dict>\n"
            << "            <key>frame</key>\n            <string>{{" << places[i].x << "," << places[i].y
            << "},{" << w << "," << h << "}}</string>\n"
            << "            <key>offset</key>\n            <string>{0,0}</string>\n"
            << "            <key>rotated</key>\n            <false/>\n"
            << "            <key>sourceColorRect</key>\n            <string>{{0,0},{" << w << "," << h
            << "}}</string>\n"
            << "            <key>sourceSize</key>\n            <string>{" << w << "," << h << "}</string>\n"
            << "        </dict>\n";
    }
    out << "    </dict>\n    <key>metadata</key>\n    <dict>\n"
        << "        <key>format</key>\n        <integer>2</integer>\n"
        << "        <key>size</key>\n        <string>{" << width << "," << height << "}</string>\n"
        << "        <key>textureFileName</key>\n        <string>" << pageName << "</string>\n"
        << "    </dict>\n</dict>\n</plist>\n";
    if (!out) {
        *error = "cannot write " + plistPath;
        return false;
    }
    return true;
}

} // namespace galleryart
