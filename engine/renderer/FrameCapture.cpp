/*
 * Reads framebuffer pixels into memory and writes RGBA pixels out as PNG files. A capture draws
 * the pending quads, reads the rectangle and turns the rows over, so the result can go straight to
 * writePng. The writer reports failure by returning false, and each exit after the file is opened
 * closes it.
 */
#include "engine/renderer/FrameCapture.h"

#include "engine/base/Log.h"
#include "engine/renderer/QuadBatch.h"

#include <GLES2/gl2.h>
#include <png.h>

#include <cstdio>
#include <cstring>

namespace engine {

CapturedFrame captureFramebuffer(int x, int y, int width, int height)
{
    CapturedFrame frame;
    // The empty frame keeps width and height 0, which writePng refuses.
    if (width <= 0 || height <= 0)
        return frame;
    QuadBatch::flush();
    frame.width = width;
    frame.height = height;
    const std::size_t rowCount = static_cast<std::size_t>(height);
    std::size_t stride = static_cast<std::size_t>(width) * 4;
    frame.pixels.resize(rowCount * stride);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
    // GL hands rows bottom first; flip so that row 0 is the top, as in image files.
    std::vector<std::uint8_t> row(stride);
    // Swaps rows from the outside in: of 5 rows, 0 and 4 change places, then 1 and 3, and row 2
    // stays. The height is at least 1 here, so rowCount - 1 cannot wrap.
    for (std::size_t top = 0, bottom = rowCount - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = frame.pixels.data() + top * stride;
        std::uint8_t* b = frame.pixels.data() + bottom * stride;
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
    return frame;
}

CapturedFrame captureFramebuffer(int width, int height)
{
    return captureFramebuffer(0, 0, width, height);
}

bool writePng(const std::string& path, const CapturedFrame& frame)
{
    return writePng(path, frame.pixels.data(), frame.width, frame.height);
}

bool writePng(const std::string& path, const std::uint8_t* rgba, int width, int height)
{
    if (!rgba || width <= 0 || height <= 0) {
        log("writePng: nothing to write to %s", path.c_str());
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        log("writePng: cannot open %s", path.c_str());
        return false;
    }
    // Without error callbacks, libpng reports a write error by jumping to the setjmp point below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        log("writePng: out of memory writing %s", path.c_str());
        return false;
    }
    // Built before setjmp, so that a jump back there does not pass over the vector's construction
    // and its destructor still runs on return.
    std::vector<png_const_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<std::size_t>(y)] = rgba + static_cast<std::size_t>(y * width) * 4;

    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        log("writePng: cannot write %s", path.c_str());
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
        PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_rows(png, const_cast<png_bytepp>(rows.data()), static_cast<png_uint_32>(height));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the buffered data, so a full disk may show up only here.
    if (std::fclose(file) != 0) {
        log("writePng: cannot write %s", path.c_str());
        return false;
    }
    return true;
}

} // namespace engine
