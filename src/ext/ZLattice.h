#pragma once

#include "engine/scene/Layer.h"

// A layer that draws a grid of semi-transparent lines (41, 23, 21, alpha 150) over a
// rectangle of its own space: columns + 1 vertical and rows + 1 horizontal lines, the
// steps truncated to whole points (so the far line can fall short of the far edge). No
// columns (zero or negative) draws no vertical lines, no rows no horizontal ones; at
// most 4096 lines are drawn each way, and a rectangle that is not finite draws nothing.
// Main thread only.
class ZLattice : public engine::Layer {
public:
    static ZLattice* create();
    bool init() override;

    void setRect(const engine::Rect& rect, int columns, int rows);
    void draw() override;

private:
    engine::Rect m_rect;
    int m_columns = 0;
    int m_rows = 0;
};
