#pragma once

#include <functional>
#include <string>
#include <vector>

namespace gallerytest {

struct RunResult {
    int exitCode = -1; // -1 when the runner did not exit normally
    std::string out;
    std::string err;
    long maxRssKb = 0; // the most resident memory the runner had
};

// Runs the built runner headless on examples/gallery at 640 x 1136 (one pixel per design
// point) with the given extra arguments and environment entries ("NAME=value"), its
// output captured through files in folder, and waits for it.
RunResult runGallery(const std::vector<std::string>& args, const std::string& folder,
    const std::vector<std::string>& env = {});

// The runner's whole argument list for such a run (for a run started in the background).
std::vector<std::string> galleryArgs(const std::vector<std::string>& args);

// The lines the gallery printed about itself ("gallery: ..." lines of its standard output), without
// the prefix, in order.
std::vector<std::string> galleryLines(const std::string& out);

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// A screenshot, pixels from the top left.
class Picture {
public:
    bool load(const std::string& path);
    int width() const { return m_width; }
    int height() const { return m_height; }
    Rgb at(int x, int y) const;
    // How many pixels of the rectangle [x0, x1) x [y0, y1) the test accepts.
    int count(int x0, int y0, int x1, int y1, const std::function<bool(const Rgb&)>& test) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<unsigned char> m_rgba;
};

} // namespace gallerytest
