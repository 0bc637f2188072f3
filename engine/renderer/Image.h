#pragma once

#include "engine/base/Ref.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Decoded pixels: always RGBA8888, 4 bytes per pixel, row 0 the top row, memory order
// R, G, B, A (so a pixel read as a little-endian 32-bit word has alpha in its top byte).
// Colours are straight (not premultiplied); textures premultiply when they upload.
// An Image touches no engine state, so it may be decoded on any thread.
class Image : public Ref {
public:
    enum class Format { Unknown, Png, Jpeg };

    Image() = default;

    // Loads a file by its full path; the format is taken from the file's signature (the
    // hint is only a hint). False when the file cannot be read or decoded. Any thread.
    bool initWithImageFileThreadSafe(const std::string& fullPath, Format hint = Format::Unknown);
    // Decodes an encoded PNG or JPEG held in memory. Any thread.
    bool initWithImageData(const std::uint8_t* data, std::size_t length);
    // Copies width * height * 4 bytes of straight RGBA.
    bool initWithRawData(const std::uint8_t* rgba, int width, int height, bool hasAlpha = true);

    std::uint8_t* data() { return m_pixels.data(); }
    const std::uint8_t* data() const { return m_pixels.data(); }
    std::size_t dataLength() const { return m_pixels.size(); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // False for JPEG and for PNG without an alpha channel or transparency chunk; the
    // alpha bytes are then all 255.
    bool hasAlpha() const { return m_hasAlpha; }
    Format getFormat() const { return m_format; }

    // PNG with alpha; false (logged) on failure.
    bool saveToFile(const std::string& path) const;

    static Format detectFormat(const std::uint8_t* data, std::size_t length);

private:
    bool decodePng(const std::uint8_t* data, std::size_t length);
    bool decodeJpeg(const std::uint8_t* data, std::size_t length);

    std::vector<std::uint8_t> m_pixels;
    int m_width = 0;
    int m_height = 0;
    bool m_hasAlpha = false;
    Format m_format = Format::Unknown;
};

} // namespace engine
