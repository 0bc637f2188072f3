/*
 * Reads geometry text by collecting its numbers in order and accepting them only when their count
 * fits the type, so the nesting of the braces is never checked.
 */
#include "engine/sprite/GeometryStrings.h"

#include <cstdlib>
#include <vector>

namespace engine {

namespace {

// The numbers of the text in order, ignoring braces, commas and blanks.
std::vector<float> numbers(const std::string& text)
{
    std::vector<float> out;
    const char* p = text.c_str();
    while (*p) {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.') {
            char* end = nullptr;
            float value = std::strtof(p, &end);
            // A lone sign or dot parses as nothing and leaves end at p; without this step the loop
            // would never advance.
            if (end == p) {
                ++p;
                continue;
            }
            out.push_back(value);
            p = end;
        } else {
            ++p;
        }
    }
    return out;
}

} // namespace

Point pointFromString(const std::string& text)
{
    auto n = numbers(text);
    return n.size() == 2 ? Point(n[0], n[1]) : Point();
}

Size sizeFromString(const std::string& text)
{
    auto n = numbers(text);
    return n.size() == 2 ? Size(n[0], n[1]) : Size();
}

Rect rectFromString(const std::string& text)
{
    auto n = numbers(text);
    // "{{1,2},{3,4}}" gives Rect(1, 2, 3, 4); three or five numbers give the zero rect.
    return n.size() == 4 ? Rect(n[0], n[1], n[2], n[3]) : Rect();
}

} // namespace engine
