#pragma once

#include "engine/math/Geometry.h"
#include "engine/math/Mat4.h"
#include "engine/renderer/Quad.h"

namespace engine {

class GLProgram;

// Draws textured quads late, merged: a quad draw that shares its program, texture and
// blend function with a pending one joins it, its model-view folded into the vertices on
// the CPU, so that runs of small sprites and batches cost one GL draw call. A draw may
// also join an earlier pending run across runs of other state when its bounds touch none
// of theirs: quads that cover no common pixel draw the same in either order.
//
// What is pending must reach GL before anything that depends on the order of drawing or
// on the state the quads use: every other draw (GLProgram::use flushes), scissor,
// viewport, framebuffer and clear changes, uniform writes, texture uploads and deletions,
// read-back and the end of the frame. The outermost visit (see Scope) flushes when it
// returns, so a visited tree is on the target when visit() returns. Main (GL) thread only.
class QuadBatch {
public:
    // Draws count quads given in the space of modelView with the program's built-in
    // uniforms, the blend function and the texture on unit 0: at once outside a visit or
    // for a model-view with perspective, otherwise when the pending work is flushed. The
    // program must place vertices by u_MVPMatrix alone (as every program made here does):
    // merged quads arrive already moved by their model-view.
    static void draw(GLProgram* program, unsigned texture, const BlendFunc& blend, const Mat4& modelView,
        const Quad* quads, unsigned count);
    // Draws at once, as a draw call of its own after everything pending, under the
    // model-view as given (nothing moved on the CPU).
    static void drawNow(GLProgram* program, unsigned texture, const BlendFunc& blend, const Mat4& modelView,
        const Quad* quads, unsigned count);
    // Sends everything pending to GL, in order. Cheap when nothing is pending.
    static void flush()
    {
        if (s_pending)
            flushPending();
    }
    // Flushes when a pending draw samples the texture (before it is written or deleted).
    static void flushIfUsing(unsigned texture);
    // Drops what is pending without drawing (the context it was meant for is gone).
    static void discard();
    static bool isPending() { return s_pending; }
    // Off, every quad draw goes to GL at once, as its own draw call: the reference merged
    // drawing must match, and a way to tell whether a wrong picture comes from merging.
    static void setMergingEnabled(bool enabled);
    static bool isMergingEnabled() { return s_merging; }

    // Marks a visit: when the outermost one ends, the pending quads are flushed.
    class Scope {
    public:
        Scope() { ++s_depth; }
        ~Scope()
        {
            if (--s_depth == 0)
                flush();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

private:
    static void flushPending();

    static bool s_pending;
    static bool s_merging;
    static unsigned s_depth;
};

} // namespace engine
