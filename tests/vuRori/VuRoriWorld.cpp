/*
 * Produces the input files for the animation tests: a sprite sheet (PNG plus property list) and a
 * binary animation made of tags. The two are tied together by name, since an image tag refers to a
 * frame by the name the property list gives it. Builder calls append tags in call order and the
 * writer emits them in that same order, so a label has to come before the frames of its section.
 */
#include "VuRoriWorld.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vuroritest {

void writeSheet(const std::string& folder, const std::string& base, const std::vector<SheetFrame>& frames)
{
    const int side = 16;
    // Three frames give a 48x16 image.
    int width = side * static_cast<int>(frames.size());
    std::vector<unsigned char> rgba(static_cast<size_t>(width * side * 4));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < width; ++x) {
            // Integer division picks the frame that owns the column: x = 20 gives 20 / 16 = 1, the
            // second frame.
            const engine::Color4B& c = frames[static_cast<size_t>(x / side)].color;
            unsigned char* p = &rgba[static_cast<size_t>((y * width + x) * 4)];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    testsupport::writeTestPng(folder + "/" + base + ".png", width, side, rgba.data());
    std::ostringstream plist;
    plist << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
             "<plist version=\"1.0\"><dict><key>frames</key><dict>\n";
    for (size_t i = 0; i < frames.size(); ++i) {
        // Frame i starts at x = i * 16, so the third is {{32,0},{16,16}}. A zero offset and a
        // source size equal to the frame size describe an untrimmed image.
        plist << "<key>" << frames[i].name << "</key><dict>"
              << "<key>frame</key><string>{{" << i * side << ",0},{" << side << "," << side << "}}</string>"
              << "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
              << "<key>sourceSize</key><string>{" << side << "," << side << "}</string></dict>\n";
    }
    plist << "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
             "<key>textureFileName</key><string>"
          << base << ".png</string></dict></dict></plist>\n";
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // function returns.
    std::ofstream(folder + "/" + base + ".plist") << plist.str();
}

AnimBuilder::~AnimBuilder()
{
    for (vurori_tag* tag : m_tags)
        delete tag;
}

AnimBuilder& AnimBuilder::handle(unsigned width, unsigned height, float frameRate)
{
    auto* tag = new vurori_handle;
    tag->width = width;
    tag->height = height;
    tag->setFrameRate(frameRate);
    m_tags.push_back(tag);
    return *this;
}

AnimBuilder& AnimBuilder::image(int id, const std::string& name)
{
    auto* tag = new vurori_image;
    tag->id = id;
    tag->name = name;
    m_tags.push_back(tag);
    return *this;
}

AnimBuilder& AnimBuilder::label(const std::string& name)
{
    auto* tag = new vurori_lable;
    tag->name = name;
    m_tags.push_back(tag);
    return *this;
}

AnimBuilder& AnimBuilder::place(int characterId, int depth, int zOrder, float tx, float ty)
{
    // Unit scale and no skew, so the image is only moved.
    return placeMatrix(characterId, depth, zOrder, animMATRIX { 1.f, 1.f, 0.f, 0.f, tx, ty });
}

AnimBuilder& AnimBuilder::placeMatrix(int characterId, int depth, int zOrder, const animMATRIX& matrix)
{
    auto* tag = new vurori_place;
    tag->characterId = characterId;
    tag->depth = depth;
    tag->zOrder = zOrder;
    tag->hasMatrix = 1;
    tag->matrix = matrix;
    m_tags.push_back(tag);
    return *this;
}

AnimBuilder& AnimBuilder::placeColor(int characterId, int depth, const animCOLORFORM& form)
{
    auto* tag = new vurori_place;
    tag->characterId = characterId;
    tag->depth = depth;
    // Only the colour flag is set here; the matrix and z-order keep the tag's defaults.
    tag->hasColorTransform = 1;
    tag->colorForm = form;
    m_tags.push_back(tag);
    return *this;
}

AnimBuilder& AnimBuilder::remove(int depth)
{
    auto* tag = new vurori_remove;
    tag->depth = depth;
    m_tags.push_back(tag);
    return *this;
}

AnimBuilder& AnimBuilder::show()
{
    // Ends one frame; a second show with no placement between repeats the picture for another
    // frame.
    m_tags.push_back(new vurori_show);
    return *this;
}

AnimBuilder& AnimBuilder::anchor(const std::string& name)
{
    auto* tag = new vurori_anchor;
    tag->name = name;
    m_tags.push_back(tag);
    return *this;
}

void AnimBuilder::write(const std::string& path) const
{
    FILE* file = std::fopen(path.c_str(), "wb");
    for (vurori_tag* tag : m_tags)
        tag->writeData(file);
    // The end tag is written but not stored, so more tags can be appended later and the list
    // written again.
    vurori_end end;
    end.writeData(file);
    std::fclose(file);
}

} // namespace vuroritest
