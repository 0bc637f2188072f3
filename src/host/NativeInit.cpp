#include "host/NativeInit.h"

#include "host/ApplicationHost.h"

#include "engine/director/Director.h"
#include "engine/renderer/ContextLoss.h"
#include "engine/renderer/GLView.h"

extern "C" void courtside_native_init(int width, int height)
{
    engine::Director* director = engine::Director::getInstance();
    if (!director->getOpenGLView()) {
        // First start: the host lives for the rest of the process.
        engine::GLView::getInstance()->setFrameSize(static_cast<float>(width), static_cast<float>(height));
        new ApplicationHost();
        engine::Application::getInstance()->run();
        return;
    }
    // The GL context was recreated while the process lived: every GL name is gone, the
    // host and the scripts stay as they are.
    engine::reloadAfterContextLoss();
}
