#pragma once

#include "engine/scene/Layer.h"

namespace engine {

class MenuItem;

// A layer that holds MenuItems and claims a touch that begins on an enabled, visible
// item (priority kMenuTouchPriority, swallowing; touches elsewhere pass on). The item is
// selected while the finger is inside it and activated when it lifts inside it.
// Cancelling the touch, the menu leaving the scene, being hidden or disabled, or the
// item being disabled or removed mid-touch unselects it and activates nothing; the next
// touch is claimed afresh. Main thread only.
class Menu : public Layer {
public:
    // The same as the control button's: below full-screen layers at the default 0 so a
    // background tap handler cannot starve the menu.
    static constexpr int kMenuTouchPriority = -128;

    static Menu* create();
    bool init() override;
    ~Menu() override;

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    void setVisible(bool visible) override;
    // The item the current touch is on (null when none).
    MenuItem* getSelectedItem() const { return m_selectedItem; }

    // Lays the items out in one column or row, centred on the menu's origin.
    void alignItemsVertically(float padding = 5.f);
    void alignItemsHorizontally(float padding = 5.f);

    bool touchBegan(Touch* touch, Event* event) override;
    void touchMoved(Touch* touch, Event* event) override;
    void touchEnded(Touch* touch, Event* event) override;
    void touchCancelled(Touch* touch, Event* event) override;
    void onExit() override;
    // The selected item leaving the menu is unselected and dropped.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

private:
    MenuItem* itemForTouch(Touch* touch) const;
    void select(MenuItem* item);
    void resetTouch();

    MenuItem* m_selectedItem = nullptr; // retained while a touch is on it
    bool m_enabled = true;
    bool m_tracking = false;
};

} // namespace engine
