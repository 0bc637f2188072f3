/*
 * Paints one image over the strips of the frame that the viewport leaves free. It sets up a single
 * quad covering the whole frame, then draws that quad once per strip with the scissor cutting it
 * down, so the strips look like parts of one continuous picture. Matrices and viewport are
 * switched to frame pixels for this and put back at the end.
 */
#include "engine/renderer/LetterboxBorders.h"

#include "engine/math/MatrixStack.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/QuadBatch.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>

namespace engine {

bool drawLetterboxBorders(const std::string& imageFile, const Size& frameSize, const Rect& viewport)
{
    float fw = frameSize.width, fh = frameSize.height;
    // Gaps of up to half a pixel come from rounding and do not count as borders.
    bool borders = viewport.getMinX() > 0.5f || viewport.getMinY() > 0.5f || viewport.getMaxX() < fw - 0.5f
        || viewport.getMaxY() < fh - 0.5f;
    if (!borders || imageFile.empty())
        return true;
    Texture2D* texture = TextureCache::getInstance().addImage(imageFile);
    if (!texture)
        return false;
    // A missing program still returns true, since false is kept for an image that did not load.
    GLProgram* program = ShaderCache::getInstance().programForKey(kShaderPositionTextureColor);
    if (!program)
        return true;

    // Cover the whole frame with the image, keeping its aspect, centred.
    float iw = static_cast<float>(texture->getPixelsWide()),
          ih = static_cast<float>(texture->getPixelsHigh());
    // The larger ratio covers both sides: a 500 x 500 image in a 1000 x 500 frame gets scale 2, so
    // h is 1000 and y0 is -250.
    float scale = std::max(fw / iw, fh / ih);
    float w = iw * scale, h = ih * scale;
    float x0 = (fw - w) / 2.f, y0 = (fh - h) / 2.f;
    struct Vertex {
        float x, y, z;
        std::uint8_t r, g, b, a;
        float u, v;
    };
    // Image rows are uploaded top first, so v = 0 is the top edge.
    const Vertex quad[4]
        = { { x0, y0, 0, 255, 255, 255, 255, 0, 1 }, { x0 + w, y0, 0, 255, 255, 255, 255, 1, 1 },
              { x0, y0 + h, 0, 255, 255, 255, 255, 0, 0 }, { x0 + w, y0 + h, 0, 255, 255, 255, 255, 1, 0 } };

    QuadBatch::flush(); // before the viewport and the scissor change
    MatrixStack& projection = MatrixStack::projection();
    MatrixStack& modelView = MatrixStack::modelView();
    projection.push();
    modelView.push();
    projection.load(Mat4::ortho(0.f, fw, 0.f, fh, -1.f, 1.f));
    modelView.loadIdentity();
    glViewport(0, 0, static_cast<GLsizei>(fw), static_cast<GLsizei>(fh));

    program->use();
    program->setUniformsForBuiltins();
    gl::bindTexture2D(texture->getName());
    // Source replaces destination, so the image's alpha does not blend with what is already there.
    gl::blendFunc(GL_ONE, GL_ZERO);
    gl::enableVertexAttribs(gl::kVertexAttribFlagPosColorTex);
    // With no buffer bound, GL takes the pointers below as client memory; quad must stay alive
    // until the last draw.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const auto* base = reinterpret_cast<const std::uint8_t*>(quad);
    glVertexAttribPointer(gl::kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), base);
    glVertexAttribPointer(gl::kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), base + 12);
    glVertexAttribPointer(gl::kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), base + 16);

    // Only the strips outside the design area: the scene stays as drawn.
    const Rect strips[4] = {
        Rect(0, 0, fw, viewport.getMinY()), // bottom
        Rect(0, viewport.getMaxY(), fw, fh - viewport.getMaxY()), // top
        Rect(0, viewport.getMinY(), viewport.getMinX(), viewport.size.height), // left
        Rect(viewport.getMaxX(), viewport.getMinY(), fw - viewport.getMaxX(), viewport.size.height), // right
    };
    // For a 1000 x 500 frame with the viewport at x 100 to 900, only the left and right strips
    // have any area.
    glEnable(GL_SCISSOR_TEST);
    for (const Rect& strip : strips) {
        if (strip.size.width < 0.5f || strip.size.height < 0.5f)
            continue;
        // Adding 0.5 before the cast rounds to the nearest pixel.
        glScissor(static_cast<GLint>(strip.origin.x + 0.5f), static_cast<GLint>(strip.origin.y + 0.5f),
            static_cast<GLsizei>(strip.size.width + 0.5f), static_cast<GLsizei>(strip.size.height + 0.5f));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        gl::incrementDrawCalls();
    }
    // The scissor test is off on return, whatever it was on entry.
    glDisable(GL_SCISSOR_TEST);

    glViewport(static_cast<GLint>(viewport.origin.x), static_cast<GLint>(viewport.origin.y),
        static_cast<GLsizei>(viewport.size.width), static_cast<GLsizei>(viewport.size.height));
    projection.pop();
    modelView.pop();
    return true;
}

} // namespace engine
