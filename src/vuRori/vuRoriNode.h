#pragma once

#include "vuRori/animRecords.h"
#include "vuRori/vuRoriNodeListenter.h"
#include "vuRori/vurori_tag.h"

#include "engine/script/ScriptHandler.h"
#include "engine/sprite/SpriteBatchNode.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine {
class SpriteFrame;
}

class SuperAnim;
class SuperPsz;
class vuRoriSprite;
class vurori_lable;
class vurori_place;

// Plays one animation: a batch node whose children are vuRoriSprites, one per depth,
// all drawn from the sheet's texture in one call. It shares the tag list and the sheet
// through the resource cache, indexes the list into sections at creation and advances
// at most one frame per tick (every 1/60 s). Scripts hear of section ends, anchors and
// component placements; a native listener, when given, hears first. Main thread only.
class vuRoriNode : public engine::SpriteBatchNode {
public:
    static vuRoriNode* create(const char* animationFile, int id, const char* sheetFile);
    static vuRoriNode* create(
        const char* animationFile, int id, const char* sheetFile, vuRoriNodeListenter* listener);
    // Purges unused animation records, then unused sheet records.
    static void removeAllUnusing();

    vuRoriNode() = default;
    ~vuRoriNode() override;
    using engine::SpriteBatchNode::init;
    bool init(const char* animationFile, int id, const char* sheetFile, vuRoriNodeListenter* listener);

    bool playSection(const char* name);
    void pause() { m_paused = true; }
    void resume() { m_paused = false; }
    bool isPause() const { return m_paused; }
    bool isPlaying() const { return m_playing; }
    int getCurFrame() const { return m_currentFrame; }
    const char* getCurSectionName() const { return m_currentSection.c_str(); }
    bool hasSection(const char* name) const;
    void setRhythm(float rhythm) { m_rhythm = rhythm; }
    float getRhythm() const { return m_rhythm; }
    int getId() const { return m_id; }

    // The 2x2 matrix applied to the whole animation about the stage centre; sprites take
    // it up at their next matrix update.
    void setMatrixValue(float a, float d, float b, float c);
    void setMatrix(const animMATRIX& matrix) { m_nodeMatrix = matrix; }
    const animMATRIX& getMatrix() const { return m_nodeMatrix; }

    virtual void registerScriptTapHandler(int handler);
    virtual void unregisterScriptTapHandler();
    void registerScriptAnchor(int handler);
    void unregisterScriptAnchor();
    void registerComponent(int handler);
    void unregisterComponent();
    int getScriptTapHandler() const { return m_sectionEndHandler.id(); }
    // Section ends of this node also reach owner's section-end handler (this node and its
    // id as arguments), as an actor's trail copies share its animation's. The registration
    // stays owner's: this node never releases it. Owner is retained while shared.
    void shareSectionEndHandlerOf(vuRoriNode* owner);

    void setFlipX(bool flip);
    void setFlipY(bool flip);
    bool getFlipX() const { return m_flipX; }
    bool getFlipY() const { return m_flipY; }

    int getActionCount() const { return static_cast<int>(m_sections.size()); }
    // The i-th section name in byte-wise order; "" when out of range.
    const char* getActionName(int index) const;
    // The section's number of frames, -1 for an unknown section.
    int getActionFramesCount(const char* section) const;

    void replaceSprite(const char* oldFrameName, const char* newFrameName);
    void setComponentId(const char* frameName);
    void resetComponentId(const char* frameName);
    void setComponentPos();

    // A new sprite of the frame with this node's flips and colour, or null.
    vuRoriSprite* createAnimSprite(const std::string& frameName);

    void update(float dt) override;
    void setColor(const engine::Color3B& color) override;
    const engine::Color3B& getColor() const override { return m_color; }
    void setPosition(const engine::Point& position) override;
    void setOpacity(std::uint8_t opacity) override;
    void setBlendFunc(const engine::BlendFunc& blend) override;
    void onEnter() override;
    void onExit() override;

    bool isInScene() const { return m_inScene; }

    // Sibling nodes that follow one another in their parent's drawing order and draw the
    // same texture with the same program and blend function share one draw call (a crowd
    // of actors playing one sheet): each adds its quads, moved into the parent's space,
    // and the last of the run draws them all. A node alone draws as a batch node does.
    void visit() override;

private:
    // The sibling the parent visits right after this node when it would join this node's
    // draw call, else null.
    vuRoriNode* nextSharingSibling();
    bool drawsLike(const vuRoriNode* other) const;

    void tick(float dt);
    void changedFrame();
    // False when the frame must stop at this tag (its image is not declared yet).
    bool placeStep(const vurori_place* place);
    // Shows frameName on the sprite already at a depth, in the place and order a new
    // sprite would take; false (nothing changed) when the frame is not in the cache.
    bool reuseAtDepth(
        vuRoriSprite* sprite, engine::SpriteFrame* frame, const std::string& frameName, int zOrder);
    vuRoriSprite* createAnimSprite(engine::SpriteFrame* frame, const std::string& frameName);
    // The sprite-frame cache's frame for the image's name (null when absent), remembered
    // per image id while the cache is unchanged.
    engine::SpriteFrame* frameOfImage(int imageId, const std::string& frameName);
    const engine::GLProgram* freshSpriteProgram();
    void sendSectionEnded();
    void sendAnchor(const std::string& name);
    void sendComponent(vuRoriSprite* sprite, int imageId);
    void sendSharedSectionEnded(const std::string& section);
    void indexTags();
    // Calls visit for each image id declared under frameName, stopping at the first id
    // outside the declared range.
    template <class Visit> void forEachDeclaredId(const char* frameName, Visit visit);

    vurori_tag* m_tagList = nullptr;
    std::map<std::string, vurori_lable*> m_sections;
    vurori_tag* m_cursor = nullptr;
    std::map<int, std::string>* m_imageNames = nullptr;
    std::map<std::string, std::vector<int>> m_imageIdsByName;
    std::string m_animationFile;
    std::string m_sheetFile;
    float m_frameInterval = 0.f;
    std::string m_currentSection;
    bool m_paused = false;
    bool m_playing = false;
    bool m_inScene = false;
    int m_currentFrame = 0;
    float m_rhythm = 1.0f;
    int m_id = 0;
    engine::ScriptHandler m_sectionEndHandler;
    engine::ScriptHandler m_anchorHandler;
    engine::ScriptHandler m_componentHandler;
    vuRoriNodeListenter* m_listener = nullptr;
    bool m_flipX = false;
    bool m_flipY = false;
    engine::Color3B m_color { 255, 255, 255 };
    float m_elapsed = 0.f;
    SuperPsz* m_sheet = nullptr;
    SuperAnim* m_animation = nullptr;
    std::map<std::string, int> m_sectionFrameCounts;
    unsigned m_imageIdCount = 0;
    // Image ids flagged as components (few, so a list beats a table sized by the largest id).
    std::vector<int> m_componentFlags;
    animMATRIX m_nodeMatrix { 1.f, 1.f, 0.f, 0.f, 0.f, 0.f };
    const engine::GLProgram* m_freshSpriteProgram = nullptr;
    vuRoriNode* m_sectionEndOwner = nullptr;
    // frameOfImage's answers by image id, for the ids below kRememberedImageIds.
    struct RememberedFrame {
        engine::SpriteFrame* frame = nullptr;
        std::uint64_t cacheChanges = ~std::uint64_t { 0 }; // the cache's change count when found
    };
    std::vector<RememberedFrame> m_frameOfImage;
    // Where this node last stood in its parent's child list (a hint, checked before use).
    std::size_t m_siblingHint = 0;
};

bool loadVuRori(const char* animationFile, const char* sheetFile);
void unloadVuRori(const char* animationFile, const char* sheetFile);
