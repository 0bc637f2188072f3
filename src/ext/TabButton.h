#pragma once

#include "engine/base/Selectors.h"
#include "engine/scene/Layer.h"
#include "engine/script/ScriptHandler.h"

class TabItemButton;

enum {
    kTabButtonDirectionHorizontal = 0,
    kTabButtonDirectionVertical = 1,
};

// A row of tab items. createWithArray adds the items as children edge to edge (for
// centred anchors) and centres the row on the average of the positions the items had.
// A tap that ends on a touchable tab that is not selected asks the native callback (if
// set), then the script's tap handler with the tab's tag; a handler result of 1 (or true)
// selects that tab and deselects the others, anything else keeps the selection.
//
// Touches: the bar registers only when a script enables its touches, as a swallowing
// targeted handler at its own priority (-129 unless setPriority changed it; a change
// takes effect at the next registration). It claims a touch that begins on a touchable
// tab while it and its ancestors are shown, and looks the tab up again where the touch
// ends. Children that are not tab items are ignored. Main thread only.
class TabButton : public engine::Layer {
public:
    static constexpr int kDefaultPriority = -129;

    TabButton() = default;
    ~TabButton() override;

    // The items (TabItemButton objects without a parent; anything else is skipped) are
    // moved into the bar and the array is emptied. Null when initialisation fails.
    static TabButton* createWithArray(engine::Array* items);
    static TabButton* createWithItem(TabItemButton* item);
    // A null-terminated list.
    static TabButton* createWithItemButtons(TabItemButton* item, ...);
    static TabButton* createWithItems(TabItemButton* item, va_list list);
    bool initWithArray(engine::Array* items);

    void registerScriptTapHandler(int handler) { m_tapHandler.set(handler); }
    void unregisterScriptTapHandler() { m_tapHandler.reset(); }
    // The native callback: target->selector(item) before the script handler; it does not
    // change the selection. The target is not retained.
    void setTabButtonCallBack(engine::Ref* target, engine::SEL_CallFuncN selector);
    void setPriority(int priority) { m_priority = priority; }
    int getPriority() const { return m_priority; }
    int getDirection() const { return m_direction; }

    // The first touchable tab under the touch, in child order; null when none.
    TabItemButton* isTouchInside(engine::Touch* touch) const;

    void registerWithTouchDispatcher() override;
    bool touchBegan(engine::Touch* touch, engine::Event* event) override;
    void touchEnded(engine::Touch* touch, engine::Event* event) override;

private:
    int m_direction = kTabButtonDirectionHorizontal;
    engine::Ref* m_target = nullptr; // not owned
    engine::SEL_CallFuncN m_selector = nullptr;
    engine::ScriptHandler m_tapHandler;
    int m_priority = kDefaultPriority;
};
