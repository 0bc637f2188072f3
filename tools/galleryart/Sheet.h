#pragma once

#include "Canvas.h"

#include <string>
#include <vector>

namespace galleryart {

// A sprite sheet: named images packed in rows into one page, written as a PNG and a
// property list of frames (format 2) whose metadata names the page by its base name.
class Sheet {
public:
    void add(const std::string& name, Canvas image);
    // False with a message when the images do not fit a width x height page or a file
    // cannot be written.
    bool write(const std::string& plistPath, const std::string& pngPath, int width, int height,
        std::string* error) const;

private:
    struct Entry {
        std::string name;
        Canvas image;
    };
    std::vector<Entry> m_entries;
};

} // namespace galleryart
