#pragma once

#include "support/HeadlessGL.h"
#include "support/TempFolder.h"

#include <string>
#include <vector>

namespace spritetest {

inline const engine::Color4B kRed { 255, 0, 0, 255 }, kGreen { 0, 255, 0, 255 }, kBlue { 0, 0, 255, 255 },
    kWhite { 255, 255, 255, 255 }, kBlack { 0, 0, 0, 255 };

// An 8 x 4 image in four 4 x 2 quadrants: top-left red, top-right green, bottom-left blue,
// bottom-right white, so any flip or turn shows in where the colours land.
inline bool writeQuadrantPng(const std::string& path)
{
    std::vector<unsigned char> p(8 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const engine::Color4B& c = y < 2 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kWhite);
            unsigned char* q = &p[static_cast<std::size_t>(y * 8 + x) * 4];

            q[0] = c.r, q[1] = c.g, q[2] = c.b, q[3] = c.a;
        }
    return testsupport::writeTestPng(path, 8, 4, p.data());
}

} // namespace spritetest
