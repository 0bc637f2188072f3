#pragma once

#include "engine/scene/Layer.h"
#include "engine/script/ScriptHandler.h"

// A plain layer with the actors' depth rule: while a position handler is registered, its
// z-order follows its height (lower on screen is drawn in front) and each position change
// is reported to the handler before it takes effect. For containers that are not
// animations. Main thread only.
class SortLayer : public engine::Layer {
public:
    static SortLayer* create();

    // Replaces (and releases) the position handler.
    void registerPosChange(int handler) { m_positionHandler.set(handler); }
    void unregisterPosChange() { m_positionHandler.reset(); }

    using engine::Layer::setPosition;
    void setPosition(const engine::Point& position) override;

    // Stored and returned; nothing is mirrored.
    void setFlipX(bool flip) { m_flipX = flip; }
    bool getFlipX() const { return m_flipX; }

private:
    engine::ScriptHandler m_positionHandler;
    bool m_flipX = false;
    bool m_inPositionEvent = false;
};
