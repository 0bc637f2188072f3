#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"

#include <string>

namespace engine {

class GLSurface;

enum class ResolutionPolicy {
    ExactFit = 0, // stretch to fill, aspect lost
    NoBorder = 1, // uniform scale, fills the frame, design area cropped
    ShowAll = 2, // uniform scale, whole design area visible, borders on the spare sides
    FixedHeight = 3,
    FixedWidth = 4,
    Unknown = 5,
};

// The GL view: frame size in pixels, design resolution and its policy, the scale factors
// (frame pixels per design point) and the scissor in points. The singleton is created by
// the platform glue; the director draws through it.
class GLView : public Ref {
public:
    static GLView* getInstance();
    // Drops the singleton (tests and process exit); the surface is not owned.
    static void destroyInstance();

    void setSurface(GLSurface* surface);
    GLSurface* getSurface() const { return m_surface; }

    void setFrameSize(float width, float height);
    Size getFrameSize() const { return m_frameSize; }

    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return m_designSize; }
    ResolutionPolicy getResolutionPolicy() const { return m_policy; }

    // Before a design resolution is set these equal the frame size in pixels.
    Size getVisibleSize() const;
    Point getVisibleOrigin() const;
    // World size in points: the design size, or the frame size before one is set.
    Size getWorldSize() const;

    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    // The part of the frame (pixels, origin bottom left) that shows the design area.
    Rect getViewPortRect() const { return m_viewPortRect; }
    void setViewPortInPoints(float x, float y, float w, float h);

    // Scissor in world points, converted with the scale factors and the viewport offset.
    void setScissorInPoints(float x, float y, float w, float h);
    bool isScissorEnabled() const;
    // The active scissor in the same world points setScissorInPoints takes.
    Rect getScissorRect() const;

    // A frame pixel (origin top left, as windows and touch screens report) to a world
    // point (origin bottom left).
    Point convertFramePixelToPoint(float x, float y) const;

    float getDPI() const { return m_dpi; }
    void setDPI(float dpi) { m_dpi = dpi; }

    // Frame steps called by the director.
    void beginFrame(); // viewport, clear, projection
    void endFrame(); // letterbox border image, swap buffers

    // Image drawn in the letterbox borders left by ShowAll.
    // A border image that cannot be loaded is tried (and logged) once per setBorderImage.
    void setBorderImage(const std::string& fileName)
    {
        m_borderImage = fileName;
        m_borderImageFailed = false;
    }
    const std::string& getBorderImage() const { return m_borderImage; }

private:
    GLView() = default;
    void updateDesignResolution();

    GLSurface* m_surface = nullptr;
    Size m_frameSize;
    Size m_designSize;
    ResolutionPolicy m_policy = ResolutionPolicy::Unknown;
    float m_scaleX = 1.f;
    float m_scaleY = 1.f;
    Rect m_viewPortRect;
    float m_dpi = 160.f;
    std::string m_borderImage;
    bool m_borderImageFailed = false;
    // The scissor last set in points and the pixel box it became, so that getScissorRect
    // hands back exactly what was set while GL still holds that box.
    Rect m_scissorPoints;
    int m_scissorBox[4] = { 0, 0, 0, 0 };
};

} // namespace engine
