#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Pixels of the bound framebuffer, RGBA8 rows with the top row first (the order image
// files and the image loader use). Read before the frame is swapped. Main thread only.
struct CapturedFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4 bytes

    // x from the left, y from the top.
    const std::uint8_t* at(int x, int y) const
    {
        return pixels.data() + static_cast<std::size_t>(y * width + x) * 4;
    }
};

// Reads the rectangle (x, y from the bottom left, in framebuffer pixels).
CapturedFrame captureFramebuffer(int x, int y, int width, int height);
// Reads width x height pixels from the bottom-left corner of the framebuffer.
CapturedFrame captureFramebuffer(int width, int height);

// Writes an RGBA PNG; false (and a log line naming the file) when it cannot be written.
bool writePng(const std::string& path, const CapturedFrame& frame);
bool writePng(const std::string& path, const std::uint8_t* rgba, int width, int height);

} // namespace engine
