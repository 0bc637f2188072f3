/*
 * Remembers the last program, texture, blend mode and vertex attributes sent to GL and skips calls
 * that would change nothing. All setters share one State, which starts out unknown and returns to
 * that when invalidated, so the next call of each setter reaches GL. Alongside it, generation
 * counters tell whether GL names made earlier can still be used, and a draw counter serves the
 * statistics.
 */
#include "engine/renderer/GLStateCache.h"

#include "engine/renderer/QuadBatch.h"

#include <GLES2/gl2.h>

namespace engine::gl {

// Each state change below flushes the pending merged quads first (a no-op while they are
// being drawn): whoever changes the state draws after them.

namespace {

// Zero would not do as the unknown mark, since 0 is a real value: it unbinds a program or texture.
constexpr unsigned kUnknown = ~0u;

struct State {
    unsigned program = kUnknown;
    unsigned texture = kUnknown;
    unsigned blendSrc = kUnknown;
    unsigned blendDst = kUnknown;
    unsigned attribs = kUnknown;
    unsigned drawCalls = 0;
};

State& state()
{
    static State s_state;
    return s_state;
}

} // namespace

void useProgram(unsigned program)
{
    QuadBatch::flush();
    State& s = state();
    if (s.program != program) {
        s.program = program;
        glUseProgram(program);
    }
}

void deleteProgram(unsigned program)
{
    QuadBatch::flush();
    State& s = state();
    // GL may reuse the number for a new program; if it were still cached, useProgram would skip
    // the switch to it.
    if (s.program == program)
        s.program = kUnknown;
    glDeleteProgram(program);
}

void bindTexture2D(unsigned texture)
{
    QuadBatch::flush();
    State& s = state();
    if (s.texture != texture) {
        s.texture = texture;
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
}

void deleteTexture(unsigned texture)
{
    QuadBatch::flushIfUsing(texture);
    State& s = state();
    // Deleting a bound texture makes GL bind 0 instead, so the cached name would be wrong, and it
    // may be handed out again.
    if (s.texture == texture)
        s.texture = kUnknown;
    GLuint name = texture;
    glDeleteTextures(1, &name);
}

void blendFunc(unsigned src, unsigned dst)
{
    QuadBatch::flush();
    State& s = state();
    if (s.blendSrc == src && s.blendDst == dst)
        return;
    s.blendSrc = src;
    s.blendDst = dst;
    if (src == GL_ONE && dst == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(src, dst);
    }
}

void enableVertexAttribs(unsigned flags)
{
    QuadBatch::flush();
    State& s = state();
    const unsigned bits[] = { kVertexAttribFlagPosition, kVertexAttribFlagColor, kVertexAttribFlagTexCoords };
    const GLuint indices[] = { kVertexAttribPosition, kVertexAttribColor, kVertexAttribTexCoords };
    for (int i = 0; i < 3; ++i) {
        bool want = (flags & bits[i]) != 0;
        // While the state is unknown all three attributes are set explicitly; after that only
        // differences are. Going from flags 3 to 5 disables colour, enables texture coordinates
        // and leaves position alone.
        bool known = s.attribs != kUnknown;
        bool have = known && (s.attribs & bits[i]) != 0;
        if (known && want == have)
            continue;
        if (want)
            glEnableVertexAttribArray(indices[i]);
        else
            glDisableVertexAttribArray(indices[i]);
    }
    // The mask drops other bits, so the stored value can never equal kUnknown.
    s.attribs = flags & kVertexAttribFlagPosColorTex;
}

void invalidateStateCache()
{
    State& s = state();
    // The draw count is a statistic, not GL state, so it survives the reset.
    unsigned draws = s.drawCalls;
    s = State();
    s.drawCalls = draws;
}

namespace {
unsigned s_contextGeneration = 0;
// The oldest generation whose names are still valid; only ever moves forward.
unsigned s_oldestAliveGeneration = 0;
bool s_lossKeepsNames = false;
}

unsigned contextGeneration()
{
    return s_contextGeneration;
}

void beginNewContext()
{
    // Pending quads name textures and programs of the context that is gone.
    QuadBatch::discard();
    // From generation 0 to 1, the oldest alive one becomes 1 and names from 0 are dead; if names
    // are kept it stays 0 and they remain usable.
    ++s_contextGeneration;
    if (!s_lossKeepsNames)
        s_oldestAliveGeneration = s_contextGeneration;
}

bool isContextGenerationAlive(unsigned generation)
{
    return generation >= s_oldestAliveGeneration && generation <= s_contextGeneration;
}

void setContextLossKeepsNames(bool keeps)
{
    s_lossKeepsNames = keeps;
}

bool contextLossKeepsNames()
{
    return s_lossKeepsNames;
}

bool hasCurrentContext()
{
    // Without a current context the dispatch layer answers every call with zero.
    return glGetString(GL_VERSION) != nullptr;
}

void incrementDrawCalls(unsigned count)
{
    state().drawCalls += count;
}

unsigned getDrawCalls()
{
    return state().drawCalls;
}

void resetDrawCalls()
{
    state().drawCalls = 0;
}

} // namespace engine::gl
