#pragma once

#include "vuRori/animRecords.h"

#include "engine/renderer/Quad.h"
#include "engine/sprite/Sprite.h"

#include <string>

// One image of an animation. On top of the ordinary sprite geometry it applies its own
// 2x2 matrix about its position, then the owning vuRoriNode's matrix about the stage
// centre, and replaces the vertex colours by its colour transform. The result, the anim
// quad, is what reaches the batch's atlas and the screen; the plain quad is only the
// starting point. The parent must be a vuRoriNode (or nothing, for a stand-alone draw
// that then uses the identity node matrix). Main thread only.
class vuRoriSprite : public engine::Sprite {
public:
    // Null when the sprite-frame cache has no frame of that name.
    static vuRoriSprite* createWithFrame(const char* frameName, engine::Size stageSize);
    // The same with the frame already looked up (null gives null).
    static vuRoriSprite* createWithSpriteFrame(
        engine::SpriteFrame* frame, const std::string& frameName, engine::Size stageSize);
    static vuRoriSprite* createWithTexture(
        engine::Texture2D* texture, const engine::Rect& rect, engine::Size stageSize);

    vuRoriSprite() = default;
    ~vuRoriSprite() override = default;

    // The record's tx, ty are stage pixels from the top-left, y down; they become the
    // sprite's position in points, y up, mirrored by the current flips.
    void setMatrix(const animMATRIX& matrix);
    const animMATRIX& getMatrix() const { return m_matrix; }
    void setFlipX(bool flip);
    void setFlipY(bool flip);
    bool getFlipX() const { return m_flipX; }
    bool getFlipY() const { return m_flipY; }
    void setColorForm(const animCOLORFORM& form);
    const animCOLORFORM& getColorForm() const { return m_colorForm; }
    // Takes over another sprite's matrix, colour transform and flips (the one it
    // replaces at the same depth).
    void asSameAs(vuRoriSprite* other);

    // True when nothing but the playback node can tell this sprite from a fresh one with
    // its matrix: no script ever saw it, nobody else holds it, and it carries nothing a
    // fresh sprite would lack (children, actions, node-level changes). freshProgram is the
    // program a new sprite starts with.
    bool canTakeNextImage(const engine::GLProgram* freshProgram) const;
    // Turns this sprite into what createWithFrame(frame) followed by asSameAs(this) would
    // give, so a new image at the same depth costs no sprite. The caller checked
    // canTakeNextImage() and places it in its parent as a fresh child would be.
    void takeNextImage(engine::SpriteFrame* frame, const std::string& frameName, engine::Size stageSize,
        const engine::Color3B& color);

    void setCid(int id) { m_imageId = id; }
    int getCid() const { return m_imageId; }
    const std::string& getFrameName() const { return m_frameName; }
    void setFrameName(const std::string& name) { m_frameName = name; }
    const engine::Size& getStageSize() const { return m_stageSize; }
    bool hasMatrix() const { return m_hasMatrix; }
    bool hasColorTransform() const { return m_hasColorTransform; }

    void updateAnimMatrix();
    void updateAnimColor();
    const engine::Quad& getAnimQuad() const { return m_animQuad; }

    void updateTransform() override;
    void draw() override;

protected:
    void updateColor() override;

private:
    // The plain quad in the parent's space: the batch quad when batched, otherwise the
    // local quad under the node-to-parent transform.
    engine::Quad plainQuadInParent() const;
    animMATRIX nodeMatrix(engine::Size* parentSize) const;
    void setPositionFromMatrix();

    bool m_matrixDirty = false;
    bool m_colorDirty = false;
    bool m_hasMatrix = false;
    bool m_hasColorTransform = false;
    animMATRIX m_matrix;
    animCOLORFORM m_colorForm;
    engine::Quad m_animQuad;
    engine::Size m_stageSize;
    bool m_flipX = false;
    bool m_flipY = false;
    int m_imageId = 0;
    std::string m_frameName;
};
