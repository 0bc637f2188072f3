#include "engine/renderer/QuadBatch.h"

#include "engine/math/MatrixStack.h"
#include "engine/renderer/GLError.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/ShaderCache.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine {

bool QuadBatch::s_pending = false;
bool QuadBatch::s_merging = true;
unsigned QuadBatch::s_depth = 0;

namespace {

// Runs of different state open at once; a draw may join any of them. More would rarely
// join anything (the bounds of the runs it must not touch only grow) and cost checks.
constexpr std::size_t kMaxRuns = 8;
// Quads per GL draw call: their vertices must stay within 16-bit indices.
constexpr std::size_t kQuadsPerDraw = 65536 / 4 - 1;
// Bounds closer than this count as touching: rounding may move an edge by about that.
constexpr float kBoundsMargin = 1.f / 64.f;
// Bounds kept per run for the test above: enough for a screenful of small widgets.
constexpr std::size_t kBoxesPerRun = 64;

struct Bounds {
    float minX = 0.f, minY = 0.f, maxX = 0.f, maxY = 0.f;

    void add(const Bounds& o)
    {
        minX = std::min(minX, o.minX);
        minY = std::min(minY, o.minY);
        maxX = std::max(maxX, o.maxX);
        maxY = std::max(maxY, o.maxY);
    }
    bool touches(const Bounds& o) const
    {
        // Written so that a NaN bound counts as touching.
        return !(o.minX > maxX + kBoundsMargin || o.maxX < minX - kBoundsMargin
            || o.minY > maxY + kBoundsMargin || o.maxY < minY - kBoundsMargin);
    }
};

struct Run {
    GLProgram* program = nullptr;
    unsigned texture = 0;
    BlendFunc blend;
    // While only one draw is in the run its quads keep their own space and draw under its
    // model-view, exactly as a draw of its own would; a second draw moves them into the
    // projection's space.
    bool local = false;
    Mat4 modelView;
    // What the run covers: the union of its draws' bounds, and the bounds themselves
    // while they fit (past kBoxesPerRun only the union is tested, which fails more often
    // but never wrongly).
    Bounds bounds;
    Bounds boxes[kBoxesPerRun];
    std::size_t boxCount = 0;
    bool unionOnly = false;
    std::vector<Quad> quads; // keeps its capacity from frame to frame

    void cover(const Bounds& b)
    {
        if (boxCount == 0 && !unionOnly)
            bounds = b;
        else
            bounds.add(b);
        if (boxCount < kBoxesPerRun)
            boxes[boxCount++] = b;
        else
            unionOnly = true;
    }
    bool touches(const Bounds& b) const
    {
        if (!bounds.touches(b))
            return false;
        if (unionOnly)
            return true;
        for (std::size_t i = 0; i < boxCount; ++i)
            if (boxes[i].touches(b))
                return true;
        return false;
    }
};

struct State {
    Run runs[kMaxRuns];
    std::size_t count = 0;
    Mat4 projection; // every pending run draws under it
    // The projection keeps x and y apart from z, so bounds in the plane say which pixels
    // a quad may cover and draws may be reordered.
    bool planar = false;
    std::vector<std::uint16_t> indices; // two triangles per quad, for the largest run drawn
    bool flushing = false;
};

State& state()
{
    static State* s_state = new State(); // never destroyed: no GL at exit
    return *s_state;
}

bool hasPerspective(const Mat4& m)
{
    return m.m[3] != 0.f || m.m[7] != 0.f || m.m[11] != 0.f || m.m[15] != 1.f;
}

bool isPlanar(const Mat4& p)
{
    return !hasPerspective(p) && p.m[8] == 0.f && p.m[9] == 0.f;
}

void transformQuad(const Mat4& t, Quad& q)
{
    const float* m = t.m;
    for (QuadVertex* v : { &q.bl, &q.br, &q.tl, &q.tr }) {
        const float x = v->x, y = v->y, z = v->z;
        v->x = m[0] * x + m[4] * y + m[8] * z + m[12];
        v->y = m[1] * x + m[5] * y + m[9] * z + m[13];
        v->z = m[2] * x + m[6] * y + m[10] * z + m[14];
    }
}

// A quad whose corners all coincide (a hidden sprite's) covers nothing.
bool coversNothing(const Quad& q)
{
    return q.bl.x == q.br.x && q.bl.x == q.tl.x && q.bl.x == q.tr.x && q.bl.y == q.br.y && q.bl.y == q.tl.y
        && q.bl.y == q.tr.y;
}

Bounds boundsOf(const Mat4& t, const Quad* quads, unsigned count)
{
    const float* m = t.m;
    Bounds b { 1.f, 1.f, -1.f, -1.f };
    bool first = true;
    for (unsigned i = 0; i < count; ++i) {
        const Quad& q = quads[i];
        if (coversNothing(q))
            continue;
        for (const QuadVertex* v : { &q.bl, &q.br, &q.tl, &q.tr }) {
            const float x = m[0] * v->x + m[4] * v->y + m[8] * v->z + m[12];
            const float y = m[1] * v->x + m[5] * v->y + m[9] * v->z + m[13];
            if (first) {
                b = Bounds { x, y, x, y };
                first = false;
            } else {
                b.add(Bounds { x, y, x, y });
            }
        }
    }
    return b;
}

void appendQuads(Run& run, const Mat4& modelView, const Quad* quads, unsigned count, bool local)
{
    for (unsigned i = 0; i < count; ++i) {
        if (coversNothing(quads[i]))
            continue;
        run.quads.push_back(quads[i]);
        if (!local)
            transformQuad(modelView, run.quads.back());
    }
}

void drawQuads(State& s, GLProgram* program, unsigned texture, const BlendFunc& blend,
    const Mat4& modelViewProjection, const Quad* quads, std::size_t total)
{
    if (total == 0 || !program)
        return;
    // Decided per GL draw, not per submission, so that untinted and tinted callers of one
    // program still merge.
    program = ShaderCache::getInstance().programForQuads(program, quads, total);
    program->use();
    program->setUniformsForBuiltins(modelViewProjection);
    gl::blendFunc(blend.src, blend.dst);
    gl::bindTexture2D(texture);
    gl::enableVertexAttribs(gl::kVertexAttribFlagPosColorTex);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    const std::size_t indexed = std::min(total, kQuadsPerDraw);
    if (total > 1 && s.indices.size() < indexed * 6) {
        s.indices.reserve(indexed * 6);
        for (std::size_t i = s.indices.size() / 6; i < indexed; ++i) {
            const auto base = static_cast<std::uint16_t>(i * 4);
            s.indices.insert(s.indices.end(),
                { base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2),
                    static_cast<std::uint16_t>(base + 3), static_cast<std::uint16_t>(base + 2),
                    static_cast<std::uint16_t>(base + 1) });
        }
    }
    for (std::size_t start = 0; start < total; start += kQuadsPerDraw) {
        const std::size_t count = std::min(total - start, kQuadsPerDraw);
        const auto* base = reinterpret_cast<const std::uint8_t*>(quads + start);
        glVertexAttribPointer(gl::kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
            base + offsetof(QuadVertex, x));
        glVertexAttribPointer(gl::kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
            base + offsetof(QuadVertex, u));
        glVertexAttribPointer(gl::kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex),
            base + offsetof(QuadVertex, color));
        // A lone quad draws as the strip a sprite of its own always drew.
        if (count == 1)
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        else
            glDrawElements(
                GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, s.indices.data());
        gl::incrementDrawCalls();
    }
    ENGINE_CHECK_GL_ERROR();
}

void drawRun(State& s, const Run& run)
{
    drawQuads(s, run.program, run.texture, run.blend, run.local ? s.projection * run.modelView : s.projection,
        run.quads.data(), run.quads.size());
}

void releasePrograms(State& s)
{
    const std::size_t count = s.count;
    s.count = 0;
    for (std::size_t i = 0; i < count; ++i) {
        GLProgram* program = s.runs[i].program;
        s.runs[i].program = nullptr;
        if (program)
            program->release();
    }
}

} // namespace

void QuadBatch::draw(GLProgram* program, unsigned texture, const BlendFunc& blend, const Mat4& modelView,
    const Quad* quads, unsigned count)
{
    if (!program || count == 0)
        return;
    State& s = state();
    const Mat4& projection = MatrixStack::projection().current();
    if (s_pending && std::memcmp(projection.m, s.projection.m, sizeof projection.m) != 0)
        flushPending();
    if (!s_merging || s_depth == 0 || hasPerspective(modelView)) {
        drawNow(program, texture, blend, modelView, quads, count);
        return;
    }
    const Bounds bounds = boundsOf(modelView, quads, count);
    if (bounds.minX > bounds.maxX)
        return; // nothing to cover

    // The latest run of the same state, if this draw may join it.
    Run* target = nullptr;
    for (std::size_t i = s.count; i-- > 0;) {
        Run& run = s.runs[i];
        if (run.program == program && run.texture == texture && run.blend == blend) {
            target = &run;
            break;
        }
        // Joining an earlier run draws this before the later runs: only where it covers
        // none of their pixels.
        if (!s.planar || run.touches(bounds))
            break;
    }
    if (target) {
        if (target->local) {
            for (Quad& q : target->quads)
                transformQuad(target->modelView, q);
            target->local = false;
        }
        appendQuads(*target, modelView, quads, count, false);
        target->cover(bounds);
        return;
    }

    if (s.count == kMaxRuns)
        flushPending();
    if (s.count == 0) {
        s.projection = projection;
        s.planar = isPlanar(projection);
    }
    Run& run = s.runs[s.count++];
    program->retain(); // a node that goes before the flush may hold the last reference
    run.program = program;
    run.texture = texture;
    run.blend = blend;
    run.local = true;
    run.modelView = modelView;
    run.boxCount = 0;
    run.unionOnly = false;
    run.cover(bounds);
    run.quads.clear();
    appendQuads(run, modelView, quads, count, true);
    s_pending = true;
}

void QuadBatch::drawNow(GLProgram* program, unsigned texture, const BlendFunc& blend, const Mat4& modelView,
    const Quad* quads, unsigned count)
{
    if (!program || count == 0)
        return;
    flush();
    State& s = state();
    drawQuads(s, program, texture, blend, MatrixStack::projection().current() * modelView, quads, count);
}

void QuadBatch::flushPending()
{
    State& s = state();
    if (s.flushing)
        return;
    s.flushing = true;
    // Cleared first: what a draw below calls may ask for a flush again.
    s_pending = false;
    for (std::size_t i = 0; i < s.count; ++i)
        drawRun(s, s.runs[i]);
    releasePrograms(s);
    s.flushing = false;
}

void QuadBatch::flushIfUsing(unsigned texture)
{
    if (!s_pending)
        return;
    State& s = state();
    for (std::size_t i = 0; i < s.count; ++i)
        if (s.runs[i].texture == texture) {
            flushPending();
            return;
        }
}

void QuadBatch::setMergingEnabled(bool enabled)
{
    flush();
    s_merging = enabled;
}

void QuadBatch::discard()
{
    State& s = state();
    s_pending = false;
    for (std::size_t i = 0; i < s.count; ++i)
        s.runs[i].quads.clear();
    releasePrograms(s);
}

} // namespace engine
