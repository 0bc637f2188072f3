/*
 * Plays one section of an animation headless and saves what each step draws as a PNG. Setup takes
 * two passes: a throwaway 16 by 16 surface lets the node load, then a second surface takes the
 * size the node reports. From there each loop pass draws, reads the pixels back, saves them and
 * advances the node. A missing section or a failed write only sets the status, so the teardown at
 * the end still runs.
 */
#include "Render.h"

#include "vuRori/vuRoriNode.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/renderer/GLSurface.h"
#include "engine/renderer/GLView.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

namespace vurori_tool {

int renderSection(const std::string& animationFile, const std::string& sheetFile, const std::string& section,
    const std::string& outDir)
{
    std::error_code error;
    std::filesystem::create_directories(outDir, error);
    if (error) {
        std::cerr << "vurori: cannot create " << outDir << ": " << error.message() << "\n";
        return 1;
    }
    // A first small surface gives the context that loading the sheet's texture needs;
    // the real one takes the stage size once the node knows it.
    std::unique_ptr<engine::GLSurface> surface(engine::GLSurface::create(true, 16, 16, "vurori"));
    if (!surface) {
        std::cerr << "vurori: no headless OpenGL ES 2 context\n";
        return 1;
    }
    engine::GLView* view = engine::GLView::getInstance();
    view->setSurface(surface.get());
    vuRoriNode* node = vuRoriNode::create(animationFile.c_str(), 0, sheetFile.c_str());
    if (!node) {
        std::cerr << "vurori: cannot play " << animationFile << " with " << sheetFile << "\n";
        return 1;
    }
    // Holds a reference for the whole run; the release after onExit gives it back.
    node->retain();
    // A stage with no size, or less than one pixel, still gets a 1 by 1 surface.
    int width = std::max(1, static_cast<int>(node->getContentSize().width));
    int height = std::max(1, static_cast<int>(node->getContentSize().height));
    surface.reset();
    surface.reset(engine::GLSurface::create(true, width, height, "vurori"));
    view->setSurface(surface.get());
    view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    node->setPosition(engine::Point(static_cast<float>(width) / 2.f, static_cast<float>(height) / 2.f));
    node->onEnter();
    int status = 0;
    if (!node->playSection(section.c_str())) {
        std::cerr << "vurori: no section \"" << section << "\" in " << animationFile << "\n";
        status = 1;
    }
    // The cap ends a section that never stops playing; the status stays 0 in that case.
    for (int frame = 0; status == 0 && frame < 10000; ++frame) {
        view->beginFrame();
        node->visit();
        glFinish();
        char name[32];
        // Three digits are a minimum: frame 7 becomes frame_007.png and frame 1000 becomes
        // frame_1000.png.
        std::snprintf(name, sizeof name, "frame_%03d.png", frame);
        std::string path = (std::filesystem::path(outDir) / name).string();
        if (!engine::writePng(path, engine::captureFramebuffer(width, height))) {
            status = 1;
            break;
        }
        std::cout << path << "\n";
        // One tick of a second always reaches the next frame.
        node->update(1.f);
        // Tested after the tick, so the image of the last frame is already written when the loop
        // ends.
        if (!node->isPlaying())
            break;
    }
    // The node goes before the view does, and the surface outlives both because its unique_ptr
    // frees it on return.
    node->onExit();
    node->release();
    engine::PoolManager::instance().currentPool().clear();
    vuRoriNode::removeAllUnusing();
    engine::GLView::destroyInstance();
    return status;
}

} // namespace vurori_tool
