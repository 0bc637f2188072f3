#pragma once

namespace engine::gl {

// Vertex attribute indices every built-in program binds; custom programs that draw
// through the sprite paths must use the same ones.
enum VertexAttrib : unsigned {
    kVertexAttribPosition = 0,
    kVertexAttribColor = 1,
    kVertexAttribTexCoords = 2,
};

enum VertexAttribFlags : unsigned {
    kVertexAttribFlagNone = 0,
    kVertexAttribFlagPosition = 1u << 0,
    kVertexAttribFlagColor = 1u << 1,
    kVertexAttribFlagTexCoords = 1u << 2,
    kVertexAttribFlagPosColorTex
    = kVertexAttribFlagPosition | kVertexAttribFlagColor | kVertexAttribFlagTexCoords,
};

// A cache of the GL state the renderer changes most, to skip redundant calls. It must be
// invalidated whenever GL state changes behind its back, above all after a context loss.
// Main (GL) thread only.
void useProgram(unsigned program);
void deleteProgram(unsigned program);
void bindTexture2D(unsigned texture); // on texture unit 0
void deleteTexture(unsigned texture);
// (GL_ONE, GL_ZERO) switches blending off; anything else switches it on.
void blendFunc(unsigned src, unsigned dst);
// Enables exactly the flagged attributes among position, colour and texture coordinates.
void enableVertexAttribs(unsigned flags);
// Forget everything cached and put GL into the defaults the cache assumes.
void invalidateStateCache();

// Counts the GL contexts the process has drawn with. Objects that keep GL names (buffers)
// compare it with the value they saw when they made them: after a context loss those
// names mean nothing, and must be made again rather than bound or deleted.
unsigned contextGeneration();
void beginNewContext();
// Whether names made in that generation still belong to a live context.
bool isContextGenerationAlive(unsigned generation);

// Set by the surface layer: whether a "lost" context really lives on. Surfaces that share
// one context (headless EGL) replay a loss without losing anything; then the reload path
// must delete each name it replaces, or the abandoned objects pile up for the process.
void setContextLossKeepsNames(bool keeps);
bool contextLossKeepsNames();

// Whether a GL context is current on this thread (GL calls are no-ops otherwise).
bool hasCurrentContext();

// One draw call counted per batch or stand-alone draw, for the frame statistics.
void incrementDrawCalls(unsigned count = 1);
unsigned getDrawCalls();
void resetDrawCalls();

} // namespace engine::gl
