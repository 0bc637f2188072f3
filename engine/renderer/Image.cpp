#include "engine/renderer/Image.h"

#include "engine/renderer/FrameCapture.h"

#include <png.h>
// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

namespace engine {

namespace {

// Refuse absurd dimensions before allocating: a corrupt header must not exhaust memory.
constexpr long long kMaxPixels = 16384LL * 16384LL;

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void jpegSilence(j_common_ptr) { }

} // namespace

Image::Format Image::detectFormat(const std::uint8_t* data, std::size_t length)
{
    static const std::uint8_t kPng[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    if (length >= sizeof kPng && std::memcmp(data, kPng, sizeof kPng) == 0)
        return Format::Png;
    if (length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return Format::Jpeg;
    return Format::Unknown;
}

bool Image::initWithImageFileThreadSafe(const std::string& fullPath, Format)
{
    std::ifstream in(fullPath, std::ios::binary);
    if (!in)
        return false;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return initWithImageData(bytes.data(), bytes.size());
}

bool Image::initWithImageData(const std::uint8_t* data, std::size_t length)
{
    if (!data || length == 0)
        return false;
    switch (detectFormat(data, length)) {
    case Format::Png:
        return decodePng(data, length);
    case Format::Jpeg:
        return decodeJpeg(data, length);
    case Format::Unknown:
        break;
    }
    return false;
}

bool Image::initWithRawData(const std::uint8_t* rgba, int width, int height, bool hasAlpha)
{
    if (!rgba || width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels)
        return false;
    m_width = width;
    m_height = height;
    // Both sides are positive and their product is bounded by kMaxPixels (checked above).
    m_pixels.assign(rgba, rgba + static_cast<std::size_t>(width * height) * 4);

    m_hasAlpha = hasAlpha;
    m_format = Format::Unknown;
    return true;
}

bool Image::decodePng(const std::uint8_t* data, std::size_t length)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, length))
        return false;
    if (image.width == 0 || image.height == 0
        || static_cast<long long>(image.width) * image.height > kMaxPixels) {
        png_image_free(&image);
        return false;
    }
    bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    m_pixels = std::move(pixels);
    m_width = static_cast<int>(image.width);
    m_height = static_cast<int>(image.height);
    m_hasAlpha = alpha;
    m_format = Format::Png;
    return true;
}

bool Image::decodeJpeg(const std::uint8_t* data, std::size_t length)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.output_message = jpegSilence;
    // Rows go straight into the member buffer: locals changed after setjmp would be
    // indeterminate after the error handler's longjmp.
    m_pixels.clear();
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        m_pixels.clear();
        m_width = m_height = 0;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    if (info.output_width == 0 || info.output_height == 0
        || static_cast<long long>(info.output_width) * info.output_height > kMaxPixels
        || info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    std::size_t stride = static_cast<std::size_t>(info.output_width) * 4;
    m_pixels.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = m_pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    m_width = static_cast<int>(info.output_width);
    m_height = static_cast<int>(info.output_height);
    jpeg_destroy_decompress(&info);
    m_hasAlpha = false;
    m_format = Format::Jpeg;
    return true;
}

bool Image::saveToFile(const std::string& path) const
{
    return writePng(path, m_pixels.data(), m_width, m_height);
}

} // namespace engine
