#include "ext/ZLattice.h"

#include "engine/draw/DrawPrimitives.h"

using namespace engine;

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
    draw::setDrawColor4B(41, 23, 21, 150);
    const float x0 = m_rect.origin.x;
    const float y0 = m_rect.origin.y;
    if (m_columns > 0) {
        auto top = static_cast<float>(static_cast<int>(y0 + m_rect.size.height));
        int step = static_cast<int>(m_rect.size.width / static_cast<float>(m_columns));
        // A zero step puts every line on the first one: one is enough.
        int lines = step == 0 ? 1 : m_columns + 1;
        for (int i = 0; i < lines; ++i) {
            auto x = static_cast<float>(static_cast<int>(static_cast<float>(i * step) + x0));
            draw::drawLine(Point(x, y0), Point(x, top));
        }
    }
    if (m_rows > 0) {
        auto right = static_cast<float>(static_cast<int>(x0 + m_rect.size.width));
        int step = static_cast<int>(m_rect.size.height / static_cast<float>(m_rows));
        int lines = step == 0 ? 1 : m_rows + 1;
        for (int j = 0; j < lines; ++j) {
            auto y = static_cast<float>(static_cast<int>(static_cast<float>(j * step) + y0));
            draw::drawLine(Point(x0, y), Point(right, y));
        }
    }
}
