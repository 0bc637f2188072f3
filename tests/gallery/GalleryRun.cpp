/*
 * Runs the gallery as a separate process and turns what it leaves behind into values a test can
 * check. The argument list is built in one place, so waited-for and background runs start alike.
 * Printed output is reduced to the gallery's own lines, and screenshots are decoded into RGBA
 * bytes that are read pixel by pixel.
 */
#include "gallery/GalleryRun.h"

#include "support/RunnerProcess.h"

#include "engine/renderer/Image.h"

#include <sstream>

namespace gallerytest {

std::vector<std::string> galleryArgs(const std::vector<std::string>& args)
{
    std::vector<std::string> all { "--headless", "--size", "640x1136" };
    all.insert(all.end(), args.begin(), args.end());
    // The gallery folder comes last, after the caller's options.
    all.push_back(std::string(COURTSIDE_SOURCE_DIR) + "/examples/gallery");
    return all;
}

RunResult runGallery(
    const std::vector<std::string>& args, const std::string& folder, const std::vector<std::string>& env)
{
    std::vector<std::string> all = galleryArgs(args);
    // The gallery reads the update URL from the environment: a caller's own setting
    // never leaks into a run that did not ask for one.
    testsupport::ProcessResult run = testsupport::runRunner(all, folder, env, { "COURTSIDE_UPDATE_URL" });
    RunResult result;
    result.exitCode = run.exitCode;
    result.out = std::move(run.out);
    result.err = std::move(run.err);
    result.maxRssKb = run.maxRssKb;
    return result;
}

std::vector<std::string> galleryLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("gallery: ", 0) == 0)
            lines.push_back(line.substr(9));
    // The prefix is 9 characters long, so "gallery: screen menus" gives "screen menus".
    return lines;
}

bool Picture::load(const std::string& path)
{
    // A failed load returns before any member changes, so the picture keeps its earlier content.
    engine::Image image;
    if (!image.initWithImageFileThreadSafe(path))
        return false;
    m_width = image.width();
    m_height = image.height();
    m_rgba.assign(image.data(), image.data() + image.dataLength());
    return true;
}

Rgb Picture::at(int x, int y) const
{
    // Four bytes a pixel, row by row: at width 640, (2, 1) starts at byte 2568. The point must lie
    // inside the picture.
    const unsigned char* p = m_rgba.data() + static_cast<std::size_t>(y * m_width + x) * 4;

    return { p[0], p[1], p[2] };
}

int Picture::count(int x0, int y0, int x1, int y1, const std::function<bool(const Rgb&)>& test) const
{
    // The right and bottom edges are clipped to the picture, but x0 and y0 must not be negative.
    int n = 0;
    for (int y = y0; y < y1 && y < m_height; ++y)
        for (int x = x0; x < x1 && x < m_width; ++x)
            n += test(at(x, y)) ? 1 : 0;
    return n;
}

} // namespace gallerytest
