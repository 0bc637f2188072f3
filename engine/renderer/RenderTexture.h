#pragma once

#include "engine/renderer/FrameCapture.h"
#include "engine/scene/Node.h"

#include <string>

namespace engine {

class Sprite;
class Texture2D;

// An off-screen RGBA target. Between begin() and end() everything drawn goes into it: a
// node visited there is drawn with its own transform only, in points, with the target's
// lower-left corner as the origin. end() restores the framebuffer, viewport, matrices and
// scissor that were current at begin(). As a scene node it shows its image upright,
// centred on its position, through getSprite() (a child). After a context loss the
// texture comes back blank and the target draws into it again; what was drawn before is
// for the owner to draw anew. Main (GL) thread only.
class RenderTexture : public Node {
public:
    // Width and height in points. Null (logged) when the size is not positive or too large
    // for GL, or the framebuffer cannot be made.
    static RenderTexture* create(int width, int height);
    RenderTexture() = default;
    ~RenderTexture() override;
    virtual bool initWithWidthAndHeight(int width, int height);

    void begin();
    void end();
    // Fills the whole target (inside or outside begin/end).
    void clear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a);

    // Shows the target; its texture is the target's texture. Flipped vertically, because
    // a framebuffer's row 0 is its bottom row.
    Sprite* getSprite() const { return m_sprite; }
    Texture2D* getTexture() const;

    // The target's pixels, top row first; and the same as a PNG file.
    CapturedFrame readPixels();
    bool saveToFile(const std::string& path);

private:
    // Attaches the texture to a new framebuffer; after a context loss the old one is gone.
    bool makeFramebuffer(unsigned texture);

    unsigned m_framebuffer = 0;
    int m_oldFramebuffer = 0;
    int m_oldViewport[4] = { 0, 0, 0, 0 };
    bool m_oldScissor = false;
    bool m_drawing = false;
    int m_pixelsWide = 0;
    int m_pixelsHigh = 0;
    Sprite* m_sprite = nullptr; // child
};

} // namespace engine
