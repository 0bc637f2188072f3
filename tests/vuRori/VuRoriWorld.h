#pragma once

#include "support/HeadlessGL.h"

#include "vuRori/vurori_tags.h"

#include <string>
#include <vector>

namespace vuroritest {

// A sheet of 16x16 frames in a row, each one solid colour, written as a PNG and a
// property list whose first frame is "<base>.swf1.png".
struct SheetFrame {
    std::string name;
    engine::Color4B color;
};
void writeSheet(const std::string& folder, const std::string& base, const std::vector<SheetFrame>& frames);

// Tag lists built in code and written with the tag writers.
class AnimBuilder {
public:
    ~AnimBuilder();
    AnimBuilder& handle(unsigned width, unsigned height, float frameRate);
    AnimBuilder& image(int id, const std::string& name);
    AnimBuilder& label(const std::string& name);
    // A new image (characterId > 0) or a change at the depth (characterId 0); the matrix
    // translation is in stage pixels from the top-left.
    AnimBuilder& place(int characterId, int depth, int zOrder, float tx, float ty);
    AnimBuilder& placeMatrix(int characterId, int depth, int zOrder, const animMATRIX& matrix);
    AnimBuilder& placeColor(int characterId, int depth, const animCOLORFORM& form);
    AnimBuilder& remove(int depth);
    AnimBuilder& show();
    AnimBuilder& anchor(const std::string& name);
    void write(const std::string& path) const;

private:
    std::vector<vurori_tag*> m_tags;
};

} // namespace vuroritest
