#pragma once

namespace engine {

class ScrollView;

// Told by a ScrollView whenever its content moves or zooms. A table view is usually its
// own delegate (second base after ScrollView) and fills its cells from did-scroll.
// The view stays alive across both calls, so a delegate may remove it from the scene.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    // After every change of the content offset: each plain setContentOffset, each drag
    // step, each frame of an animated move (setContentOffsetInDuration) and its end.
    virtual void scrollViewDidScroll(ScrollView* view) = 0;
    // After every change of the zoom scale.
    virtual void scrollViewDidZoom(ScrollView* view) = 0;
};

} // namespace engine
