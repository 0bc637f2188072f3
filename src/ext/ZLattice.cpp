#include "ext/ZLattice.h"

#include "engine/draw/DrawPrimitives.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

// Lines drawn at most in each direction, every frame: a script's count is bounded here,
// far beyond what a screen shows apart.
constexpr int kMaxLines = 4096;

} // namespace

ZLattice* ZLattice::create()
{
    auto* lattice = new ZLattice();
    if (!lattice->init()) {
        delete lattice;
        return nullptr;
    }
    lattice->autorelease();
    return lattice;
}

bool ZLattice::init()
{
    return Layer::init();
}

void ZLattice::setRect(const Rect& rect, int columns, int rows)
{
    m_rect = rect;
    m_columns = columns;
    m_rows = rows;
}

void ZLattice::draw()
{
    const double x0 = m_rect.origin.x;
    const double y0 = m_rect.origin.y;
    const double width = m_rect.size.width;
    const double height = m_rect.size.height;
    // A script's size gone wrong (NaN, infinite) leaves no place to draw a line at.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(width) || !std::isfinite(height))
        return;
    draw::setDrawColor4B(41, 23, 21, 150);
    // Integer parts are taken in double, without an int in between: a step or a line
    // position from a huge rectangle does not fit one.
    if (m_columns > 0) {
        const auto top = static_cast<float>(std::trunc(y0 + height));
        const double step = std::trunc(width / m_columns);
        // A zero step puts every line on the first one: one is enough.
        const int lines = step == 0.0 ? 1 : std::min(m_columns, kMaxLines - 1) + 1;
        for (int i = 0; i < lines; ++i) {
            const auto x = static_cast<float>(std::trunc(i * step + x0));
            draw::drawLine(Point(x, static_cast<float>(y0)), Point(x, top));
        }
    }
    if (m_rows > 0) {
        const auto right = static_cast<float>(std::trunc(x0 + width));
        const double step = std::trunc(height / m_rows);
        const int lines = step == 0.0 ? 1 : std::min(m_rows, kMaxLines - 1) + 1;
        for (int j = 0; j < lines; ++j) {
            const auto y = static_cast<float>(std::trunc(j * step + y0));
            draw::drawLine(Point(static_cast<float>(x0), y), Point(right, y));
        }
    }
}
