#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class Image;

// A GL texture. Sizes: pixels (the GL image) and points (pixels / the director's content
// scale factor). Image textures hold premultiplied alpha. Non-power-of-two sizes are used
// as they are, with clamped edges and no mipmaps, as OpenGL ES 2 allows. Main (GL) thread.
class Texture2D : public Ref {
public:
    enum class PixelFormat { RGBA8888, A8 };

    Texture2D();
    ~Texture2D() override;

    // Uploads the image with premultiplied alpha.
    bool initWithImage(const Image* image);
    // Uploads raw pixels (RGBA8888: 4 bytes, A8: 1 byte per pixel), bottom row first as
    // GL takes them; data may be null for an uninitialised texture (render targets).
    // Straight RGBA rows, top row first (as initWithImage takes them), premultiplied in
    // place here: text redrawn every frame skips the image copy. Same texels as
    // initWithImage of the same pixels.
    bool initWithStraightRgbaTopFirst(std::uint8_t* rgba, int pixelsWide, int pixelsHigh);
    // Premultiplied RGBA rows, top row first (text rendered premultiplied as it is drawn).
    bool initWithPremultipliedRgbaTopFirst(const std::uint8_t* rgba, int pixelsWide, int pixelsHigh);
    bool initWithData(
        const void* data, PixelFormat format, int pixelsWide, int pixelsHigh, bool premultipliedAlpha = true);

    unsigned getName() const { return m_name; }
    int getPixelsWide() const { return m_pixelsWide; }
    int getPixelsHigh() const { return m_pixelsHigh; }
    Size getContentSizeInPixels() const
    {
        return Size(static_cast<float>(m_pixelsWide), static_cast<float>(m_pixelsHigh));
    }
    Size getContentSize() const;
    PixelFormat getPixelFormat() const { return m_format; }
    bool hasPremultipliedAlpha() const { return m_premultipliedAlpha; }
    // True when the last upload's pixels were all one value: then every sample of the
    // texture, filtered or not, anywhere, is that colour.
    bool isOneColour() const { return m_oneColour; }
    // True when image rows were uploaded top row first (image files): texture coordinate
    // v = 0 is then the image's top edge.
    bool isFlippedVertically() const { return m_topRowFirst; }

    // Nearest-neighbour sampling.
    void setAliasTexParameters();
    // Linear sampling.
    void setAntiAliasTexParameters();
    bool isAntiAliased() const { return m_antiAlias; }

    // The file the texture was loaded from, empty for other textures.
    const std::string& getFilePath() const { return m_filePath; }
    void setFilePath(const std::string& path) { m_filePath = path; }

    // After a context loss: forgets the old name and uploads again, from the file when the
    // texture came from one, otherwise as a blank image of the same size, then runs the
    // reload callback, through which an owner (a label) redraws it. False when the file no
    // longer loads.
    bool reload();
    // The owner that can redraw the texture sets this and clears it before it goes away.
    void setReloadCallback(std::function<void()> callback) { m_reloadCallback = std::move(callback); }

private:
    bool upload(const void* data, PixelFormat format, int pixelsWide, int pixelsHigh);
    void applyFilter();

    unsigned m_name = 0;
    bool m_uploaded = false; // m_name holds storage of the size and format below
    int m_pixelsWide = 0;
    int m_pixelsHigh = 0;
    PixelFormat m_format = PixelFormat::RGBA8888;
    bool m_premultipliedAlpha = true;
    bool m_topRowFirst = false;
    bool m_oneColour = false;
    bool m_antiAlias = true;
    std::string m_filePath;
    std::function<void()> m_reloadCallback;
};

// The director's content scale factor (1 unless the platform says otherwise).
float contentScaleFactor();

} // namespace engine
