// Stand-in native-initialisation entry until the application host exists: it fits the
// screen and shows a plain court so the runner has something to draw and capture.
#include "engine/director/Director.h"
#include "engine/platform/Application.h"
#include "engine/renderer/GLView.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"

namespace {

class PlaceholderApp : public engine::Application {
public:
    bool applicationDidFinishLaunching() override
    {
        auto* director = engine::Director::getInstance();
        auto* view = engine::GLView::getInstance();
        view->setDesignResolutionSize(640.f, 960.f, engine::ResolutionPolicy::ShowAll);
        director->setOpenGLView(view);

        auto* scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create(engine::Color4B(40, 110, 60, 255))); // the court
        auto* line = engine::LayerColor::create(engine::Color4B(240, 240, 240, 255), 640.f, 8.f);
        line->setPosition(0.f, 476.f); // the half-court line
        scene->addChild(line);
        auto* ball = engine::LayerColor::create(engine::Color4B(230, 120, 30, 255), 80.f, 80.f);
        ball->setPosition(280.f, 600.f);
        scene->addChild(ball);
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override { engine::Director::getInstance()->stopAnimation(); }
    void applicationWillEnterForeground() override { engine::Director::getInstance()->startAnimation(); }
};

} // namespace

extern "C" __attribute__((visibility("default"))) void courtside_native_init(int width, int height)
{
    if (engine::Director::getInstance()->getOpenGLView())
        return; // a recreated GL context: nothing of this placeholder needs reloading
    engine::GLView::getInstance()->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    static PlaceholderApp app; // lives for the rest of the process, as the host will
    app.run();
}
