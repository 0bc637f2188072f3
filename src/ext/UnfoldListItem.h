#pragma once

#include "engine/math/Geometry.h"
#include "engine/sprite/Sprite.h"

namespace engine {
class GLProgram;
class Touch;
} // namespace engine

// A header of the unfolding list: an image that can carry sub-items hanging below it.
// The header's own quad is drawn with a program that writes nothing (every header shares
// it), so the header keeps its image's size while what shows is a plain sprite of the
// same image, centred on it, and the sub-items. Sub-items are children with a tag above
// kSubItemTagFloor; they are shown exactly while the header is expanded. Anchor (0.5, 1):
// the header hangs from its top centre. Main thread only.
class UnfoldListItem : public engine::Sprite {
public:
    // Children above this tag are sub-items; addSubItems uses kSubItemTag.
    static constexpr int kSubItemTagFloor = 1000;
    static constexpr int kSubItemTag = 1002;
    // The shader cache key of the shared transparent program.
    static constexpr const char* kTransparentProgramKey = "CSEColorRamp_FSH";

    UnfoldListItem();
    ~UnfoldListItem() override;

    // Null when the image or frame cannot be loaded.
    static UnfoldListItem* create(const char* fileName);
    static UnfoldListItem* createWithSpriteFrameName(const char* frameName);

    // Hangs sub below the header, centred: its top offset.y below the header's bottom or
    // below the last sub-item's bottom.
    // Null, the header itself and a sub-item that is an ancestor of the header are
    // ignored; a sub-item already held elsewhere moves here.
    void addSubItems(UnfoldListItem* sub, engine::Point offset);
    // The header's height, plus offset y and height of each sub-item while expanded.
    float getHeight() const;
    void setSub(bool touchable) { m_touchable = touchable; }
    bool isTouchable() const { return m_touchable; }
    void expand(bool expanded);
    bool expand() const { return m_expanded; }
    // Toggles the header when touch (in world points) lies on it; true if it did.
    bool touch(engine::Node* node, engine::Touch* touch);

    void draw() override;

    // The shared program (built on first use and kept by the shader cache).
    static engine::GLProgram* transparentProgram();

private:
    bool initAsHeader(bool loaded);

    bool m_expanded = false;
    bool m_touchable = true;
    engine::Point m_subItemOffset;
    // The shared program, retained: it outlives a reset of the shader cache.
    engine::GLProgram* m_program = nullptr;
};
