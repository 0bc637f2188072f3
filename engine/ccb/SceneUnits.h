#pragma once

#include "engine/ccb/SceneFile.h"
#include "engine/math/Geometry.h"

namespace engine::scenefile {

// A Position value in points from the parent's bottom-left corner.
inline Point resolvePosition(const Value& v, const Size& parent)
{
    float x = v.unit == Unit::Percent ? v.x * parent.width / 100.f : v.x;
    float y = v.unit == Unit::Percent ? v.y * parent.height / 100.f : v.y;
    if (v.corner == Corner::TopLeft || v.corner == Corner::TopRight)
        y = parent.height - y;
    if (v.corner == Corner::TopRight || v.corner == Corner::BottomRight)
        x = parent.width - x;
    return Point(x, y);
}

// A Size value in points.
inline Size resolveSize(const Value& v, const Size& parent)
{
    if (v.unit == Unit::Percent)
        return Size(v.x * parent.width / 100.f, v.y * parent.height / 100.f);
    return Size(v.x, v.y);
}

} // namespace engine::scenefile
