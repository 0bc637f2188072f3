#include "engine/renderer/Image.h"

#include "engine/base/Log.h"
#include "engine/renderer/FrameCapture.h"

#include <png.h>
// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <jpeglib.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// Refuse absurd dimensions before allocating: a corrupt header must not exhaust memory.
constexpr long long kMaxPixels = 16384LL * 16384LL;
constexpr long long kMaxSide = 16384;
constexpr long long kMaxFileBytes = 256LL * 1024 * 1024;
// The JPEG decoder's own buffers (a progressive image keeps every coefficient until the
// end) stay within what the largest allowed image needs.
constexpr long kMaxJpegMemory = 1536L * 1024 * 1024;

// Checked on the declared size, right after the header and before any pixel buffer.
bool sizeAllowed(long long width, long long height, const char* kind)
{
    if (width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels)
        return true;
    log("Image: refusing a %s image of %lld x %lld pixels (at most %lld a side, %lld in all)", kind, width,
        height, kMaxSide, kMaxPixels);
    return false;
}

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
    // Plain POSIX reads: a folder or a device in place of an image file fails here with
    // a log line instead of throwing out of a stream buffer.
    int fd = ::open(fullPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        log("Image: cannot open %s", fullPath.c_str());
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        log("Image: %s is not a file", fullPath.c_str());
        return false;
    }
    if (info.st_size <= 0 || info.st_size > kMaxFileBytes) {
        ::close(fd);
        log("Image: %s has %lld bytes, refused", fullPath.c_str(), static_cast<long long>(info.st_size));
        return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got != bytes.size()) {
        log("Image: cannot read %s", fullPath.c_str());
        return false;
    }
    return initWithImageData(bytes.data(), bytes.size());
}

bool Image::initWithImageData(const std::uint8_t* data, std::size_t length)
{
    if (!data || length == 0)
        return false;
    try {
        switch (detectFormat(data, length)) {
        case Format::Png:
            return decodePng(data, length);
        case Format::Jpeg:
            return decodeJpeg(data, length);
        case Format::Unknown:
            break;
        }
    } catch (const std::exception& error) {
        // Out of memory for a large but allowed image: a failed load, not a crash.
        log("Image: cannot decode (%s)", error.what());
        m_pixels.clear();
        m_width = m_height = 0;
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
    if (!sizeAllowed(image.width, image.height, "PNG")) {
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
    info.mem->max_memory_to_use = kMaxJpegMemory;
    jpeg_read_header(&info, TRUE);
    if (!sizeAllowed(info.image_width, info.image_height, "JPEG")) {
        jpeg_destroy_decompress(&info);
        return false;
    }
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
