#pragma once

#include "engine/base/Array.h"
#include "engine/scene/Node.h"

namespace engine {
class Sprite;
}

// One tab of a tab bar: wraps two existing sprites (usually from a scene file), the one
// shown while the tab is selected and the one shown while it is not, and takes the
// selected sprite's anchor, size and position as its own hit area. The sprites stay where
// they are in the scene (they do not become children); the item retains both while it
// holds them. Main thread only.
class TabItemButton : public engine::Node {
public:
    TabItemButton();
    ~TabItemButton() override;

    // Null when either sprite is missing.
    static TabItemButton* createWithSprites(engine::Sprite* selectedImage, engine::Sprite* normalImage);
    // Holds both (selected first), copies the selected sprite's geometry and deselects.
    // False, holding nothing, when either is null.
    bool initWithSprites(engine::Sprite* selectedImage, engine::Sprite* normalImage);

    // Shows the selected sprite and hides the normal one (or the reverse); the flag
    // changes in any case.
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // Only items holding both sprites can be made untouchable (or touchable again).
    void setTouch(bool touch);
    bool isTouch() const { return m_touch; }

private:
    engine::Array* m_images; // [0] selected, [1] normal; retained, capacity 2
    bool m_selected = false;
    bool m_touch = true;
};
