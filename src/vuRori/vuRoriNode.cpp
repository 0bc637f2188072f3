/*
 * Loads an animation's tag list and its sprite sheet, indexes the list by section and then walks
 * it with one cursor. playSection puts the cursor on a label and shows the first frame; each due
 * tick calls changedFrame, which applies place and remove tags to the child sprites until a show
 * tag ends the frame. Handlers are called from inside that walk, so they may restart or drop the
 * node in the middle of a step. Drawing is separate: visit merges the quads of matching neighbours
 * through one static SharedRun.
 */
#include "vuRori/vuRoriNode.h"

#include "vuRori/SuperAnim.h"
#include "vuRori/SuperPsz.h"
#include "vuRori/vuRoriSprite.h"
#include "vuRori/vurori_tags.h"

#include "engine/base/Dictionary.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include "engine/base/Selectors.h"
#include "engine/base/StringObject.h"
#include "engine/director/Director.h"
#include "engine/math/MatrixStack.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/QuadBatch.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/sprite/PropertyList.h"
#include "engine/sprite/SpriteFrame.h"
#include "engine/sprite/SpriteFrameCache.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <typeinfo>

using namespace engine;

namespace {

// The tick interval as the single-precision value 1/60.
constexpr float kTickInterval = 0.016666668f;
constexpr unsigned kBatchCapacity = 50;
// Image ids whose frames a node remembers (files declare a handful; a hostile one with a
// huge id must not make every node allocate for it).
constexpr unsigned kRememberedImageIds = 1024;

// Keeps the trailing slash so that a file name can be appended directly: "ui/hero.plist" gives
// "ui/", and a bare "hero.plist" gives an empty string.
std::string folderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The sheet's texture as the sprite-frame cache found it: through the search paths, or
// beside the sheet.
std::string resolveTexture(const std::string& sheetFullPath, const std::string& textureName)
{
    FileUtils* files = FileUtils::getInstance();
    std::string resolved = files->fullPathForFilename(textureName);
    if (files->isFileExist(resolved) || FileUtils::isAbsolutePath(textureName))
        return resolved;
    // An absolute texture name never gets this far. When the texture is not beside the sheet
    // either, the search-path result is returned and initWithFile decides what becomes of it.
    std::string beside = folderOf(sheetFullPath) + textureName;
    return files->isFileExist(beside) ? beside : resolved;
}

// The quads of a run of sibling nodes waiting for its last node to draw them. Only one
// run is open at a time: the parent visits the next member right after the previous one.
struct SharedRun {
    // Null while no run is open. It serves for comparison only and holds no reference.
    const Node* parent = nullptr;
    Mat4 parentMatrix; // the model-view matrix the members were visited under
    GLuint texture = 0;
    GLProgram* program = nullptr;
    BlendFunc blend;
    std::vector<Quad> quads;
};

SharedRun& sharedRun()
{
    static SharedRun* s_run = new SharedRun(); // never destroyed: no GL at exit
    return *s_run;
}

void drawSharedRun(SharedRun& run)
{
    // A run is a draw call of its own, under its parent's matrix (the members' own
    // transforms are in the quads).
    if (!run.quads.empty() && run.program) {
        QuadBatch::drawNow(run.program, run.texture, run.blend, run.parentMatrix, run.quads.data(),
            static_cast<unsigned>(run.quads.size()));
    }
    // The state is reset even when nothing was drawn, because a parent left set would make the
    // next sibling join a finished run. Clearing the vector keeps its storage for the next run.
    run.quads.clear();
    run.parent = nullptr;
    run.program = nullptr;
}

} // namespace

vuRoriNode* vuRoriNode::create(const char* animationFile, int id, const char* sheetFile)
{
    return create(animationFile, id, sheetFile, nullptr);
}

vuRoriNode* vuRoriNode::create(
    const char* animationFile, int id, const char* sheetFile, vuRoriNodeListenter* listener)
{
    auto* node = new vuRoriNode();
    // A failed init can leave the animation, the sheet or the name map null, and the destructor
    // accepts each of them in that state.
    if (!node->init(animationFile, id, sheetFile, listener)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

void vuRoriNode::removeAllUnusing()
{
    SuperAnim::removeUnusing();
    SuperPsz::removeUnusing();
}

// The order of the steps matters: the tag list comes from the animation, indexTags needs the list
// and the name map, and m_frameOfImage is sized from the count that indexTags leaves. A false
// return undoes nothing here; create deletes the node and the destructor releases what was taken.
bool vuRoriNode::init(const char* animationFile, int id, const char* sheetFile, vuRoriNodeListenter* listener)
{
    m_listener = listener;
    m_id = id;
    m_animationFile = animationFile ? animationFile : "";
    m_sheetFile = sheetFile ? sheetFile : "";

    SuperAnim* animation = SuperAnim::create(m_animationFile.c_str());
    if (!animation)
        return false;
    animation->retain();
    m_animation = animation;
    SuperPsz* sheet = SuperPsz::create(m_sheetFile.c_str());
    if (!sheet)
        return false; // the destructor gives the animation reference back
    sheet->retain();
    m_sheet = sheet;

    std::string sheetPath = FileUtils::getInstance()->fullPathForFilename(m_sheetFile);
    Dictionary* dictionary = dictionaryWithContentsOfFile(sheetPath);
    // An entry of another type becomes null through dynamic_cast, so a sheet without a texture
    // name string makes init fail instead of reading the wrong object.
    auto* metadata = dictionary ? dynamic_cast<Dictionary*>(dictionary->objectForKey("metadata")) : nullptr;
    auto* textureName
        = metadata ? dynamic_cast<StringObject*>(metadata->objectForKey("textureFileName")) : nullptr;
    if (!textureName)
        return false;
    if (!SpriteBatchNode::initWithFile(resolveTexture(sheetPath, textureName->getString()), kBatchCapacity))
        return false;

    m_imageNames = new std::map<int, std::string>();
    m_tagList = m_animation->getTagList();
    indexTags();
    // One slot for each id from 0 to the highest declared, up to the limit: a highest id of 7
    // gives 8 slots, one of 5000 gives 1024.
    m_frameOfImage.resize(std::min(m_imageIdCount, kRememberedImageIds));

    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Point(0.5f, 0.5f));
    schedule(schedule_selector(vuRoriNode::update), kTickInterval);
    return true;
}

// A section's frame count is known only at the next label or at the end of the list. Label A,
// show, show, label B, show therefore stores 2 for A on reaching B, and 1 for B after the loop.
// Show tags before the first label are dropped when the counter restarts. Of two labels with the
// same name, the later one wins.
void vuRoriNode::indexTags()
{
    vurori_lable* openLabel = nullptr;
    int frameCounter = 0;
    // Kept wide so that an id near the top of the int range cannot wrap the count.
    unsigned long long idCount = 0;
    for (vurori_tag* tag = m_tagList; tag; tag = tag->getNext()) {
        switch (tag->type) {
        case VURORI_TAG_IMAGE: {
            auto* image = static_cast<vurori_image*>(tag);
            (*m_imageNames)[image->id] = image->name;
            m_imageIdsByName[image->name].push_back(image->id);
            if (static_cast<unsigned>(image->id) > idCount)
                idCount = static_cast<unsigned>(image->id);
            break;
        }
        case VURORI_TAG_LABLE: {
            auto* label = static_cast<vurori_lable*>(tag);
            if (openLabel)
                m_sectionFrameCounts[openLabel->name] = frameCounter;
            openLabel = label;
            frameCounter = 0;
            m_sections[label->name] = label;
            break;
        }
        case VURORI_TAG_SHOW:
            ++frameCounter;
            break;
        case VURORI_TAG_HANDLE: {
            auto* handle = static_cast<vurori_handle*>(tag);
            // A rate of 25 frames per second gives an interval of 0.04 s. The stage size is
            // divided by the content scale, so a width of 640 at scale 2 becomes 320.
            m_frameInterval = 1.0f / handle->getFrameRate();
            float scale = Director::getInstance()->getContentScaleFactor();
            setContentSize(
                Size(static_cast<float>(handle->width) / scale, static_cast<float>(handle->height) / scale));
            break;
        }
        default:
            break;
        }
    }
    if (openLabel)
        m_sectionFrameCounts[openLabel->name] = frameCounter;
    // One more than the highest id, so that valid ids satisfy id < count. A list without images
    // still gives 1.
    idCount += 1;
    m_imageIdCount = idCount > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned>(idCount);
}

vuRoriNode::~vuRoriNode()
{
    // The labels in m_sections are nodes of the animation's tag list, so they are forgotten here
    // and not deleted, before the animation reference is given back.
    m_sections.clear();
    m_currentSection.clear();
    if (m_sheet)
        m_sheet->release();
    if (m_animation)
        m_animation->release();
    delete m_imageNames;
    if (m_sectionEndOwner)
        m_sectionEndOwner->release();
}

// Nodes that share this handler through shareSectionEndHandlerOf look it up at each section end,
// so a change made here reaches them too.
void vuRoriNode::registerScriptTapHandler(int handler)
{
    m_sectionEndHandler.set(handler);
}

void vuRoriNode::unregisterScriptTapHandler()
{
    m_sectionEndHandler.reset();
}

void vuRoriNode::registerScriptAnchor(int handler)
{
    m_anchorHandler.set(handler);
}

void vuRoriNode::unregisterScriptAnchor()
{
    m_anchorHandler.reset();
}

void vuRoriNode::registerComponent(int handler)
{
    m_componentHandler.set(handler);
}

void vuRoriNode::unregisterComponent()
{
    m_componentHandler.reset();
}

// Null counts as an unknown section, which lets playSection pass its argument on unchecked.
bool vuRoriNode::hasSection(const char* name) const
{
    return name && m_sections.count(name) != 0;
}

// The arguments come in the order a, d, b, c, so the identity is (1, 1, 0, 0). Any translation set
// earlier through setMatrix is cleared.
void vuRoriNode::setMatrixValue(float a, float d, float b, float c)
{
    m_nodeMatrix.a = a;
    m_nodeMatrix.d = d;
    m_nodeMatrix.b = b;
    m_nodeMatrix.c = c;
    m_nodeMatrix.tx = 0.f;
    m_nodeMatrix.ty = 0.f;
}

const char* vuRoriNode::getActionName(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_sections.size()))
        return "";
    // The map is sorted, so the index does not follow the file: with sections "run" and "idle",
    // index 0 is "idle". The returned pointer lives as long as the node, as sections are added
    // only by indexTags.
    auto it = m_sections.begin();
    std::advance(it, index);
    return it->first.c_str();
}

int vuRoriNode::getActionFramesCount(const char* section) const
{
    if (!section)
        return -1;
    auto found = m_sectionFrameCounts.find(section);
    return found == m_sectionFrameCounts.end() ? -1 : found->second;
}

void vuRoriNode::update(float dt)
{
    tick(dt);
}

void vuRoriNode::tick(float dt)
{
    // No time builds up while the node is paused, stopped or off the scene, so play goes on from
    // the time already gathered.
    if (m_paused || !m_playing || !m_inScene)
        return;
    m_elapsed += dt;
    // At 24 frames per second and rhythm 1 the limit is about 0.0417 s; ticks of 1/60 s pass it on
    // the third, at 0.05 s. A rhythm of 2 doubles the wait, so larger values play slower.
    if (m_elapsed >= m_rhythm * m_frameInterval) {
        // A handler called from the step may remove this node from the scene and with it
        // the last reference: the node must outlive the step it still writes after.
        RetainGuard alive(this);
        changedFrame();
        // The remainder is dropped: at most one frame per tick.
        m_elapsed = 0.f;
    }
}

// Shows the first frame at once, without waiting for a tick and even while paused. An unknown name
// changes nothing.
bool vuRoriNode::playSection(const char* name)
{
    if (!hasSection(name))
        return false;
    // The old sprites must go first, because a place tag without an image alters whatever sprite
    // it finds at its depth.
    removeAllChildrenWithCleanup(true);
    m_currentSection = name;
    m_cursor = m_sections[m_currentSection];
    m_playing = true;
    m_currentFrame = 0;
    RetainGuard alive(this); // as in tick
    changedFrame();
    return true;
}

// Applies tags from the cursor up to the next show tag. A section of two frames takes three steps:
// playSection shows the first, a due tick shows the second, and the next one meets the following
// label, or the null cursor behind the last tag, and reports the end.
void vuRoriNode::changedFrame()
{
    // Callers hold the node (tick, playSection): the handlers called here may drop it
    // from the scene.
    if (!m_cursor) {
        m_playing = false;
        sendSectionEnded();
        return;
    }
    while (m_cursor) {
        vurori_tag* tag = m_cursor;
        switch (tag->type) {
        case VURORI_TAG_LABLE:
            // The label that playSection started from is stepped over; a label with another name
            // belongs to the next section and ends this one.
            if (static_cast<vurori_lable*>(tag)->name == m_currentSection) {
                m_cursor = tag->getNext();
                continue;
            }
            // The state is settled before the handlers run, since one of them may call
            // playSection, whose new cursor and playing flag must not be overwritten afterwards.
            m_playing = false;
            m_elapsed = 0.f;
            m_cursor = nullptr;
            sendSectionEnded();
            return;
        case VURORI_TAG_PLACE:
            if (!placeStep(static_cast<vurori_place*>(tag))) {
                return; // the image is not declared: the next step meets this tag again
            }
            break;
        case VURORI_TAG_REMOVE:
            removeChildByTag(static_cast<vurori_remove*>(tag)->depth, true);
            break;
        case VURORI_TAG_SHOW:
            m_cursor = tag->getNext();
            ++m_currentFrame;
            return;
        case VURORI_TAG_ANCHOR:
            sendAnchor(static_cast<vurori_anchor*>(tag)->name);
            break;
        default:
            break;
        }
        // A handler that started another section moved the cursor: that section's first
        // frame has been shown already.
        if (m_cursor != tag)
            break;
        m_cursor = tag->getNext();
    }
}

// A character id above 0 puts an image at the depth. Otherwise the tag moves or recolours the
// sprite already there, and does nothing at an empty depth. True is also returned when no sprite
// could be made: the tag counts as handled and the old image stays.
bool vuRoriNode::placeStep(const vurori_place* place)
{
    auto* current = dynamic_cast<vuRoriSprite*>(getChildByTag(place->depth));
    if (place->characterId > 0) {
        auto name = m_imageNames->find(place->characterId);
        if (name == m_imageNames->end())
            return false;
        bool isComponent = place->characterId >= 0
            && static_cast<unsigned>(place->characterId) < m_imageIdCount
            && std::find(m_componentFlags.begin(), m_componentFlags.end(), place->characterId)
                != m_componentFlags.end();
        // The component handler runs while the depth is empty; everywhere else a sprite
        // nobody else can see takes the new image in place of a new sprite.
        SpriteFrame* frame = frameOfImage(place->characterId, name->second);
        if (current && !isComponent && current->canTakeNextImage(freshSpriteProgram())) {
            if (!reuseAtDepth(current, frame, name->second, place->zOrder))
                return true;
            if (place->hasMatrix)
                current->setMatrix(place->matrix);
            if (place->hasColorTransform)
                current->setColorForm(place->colorForm);
            current->setCid(place->characterId);
            return true;
        }
        vuRoriSprite* sprite = createAnimSprite(frame, name->second);
        if (!sprite)
            return true;
        // The old sprite is read before removeChild, which may free it, and before the tag's own
        // matrix and colour are set, so that the tag's values win.
        if (current) {
            sprite->asSameAs(current);
            removeChild(current, true);
        }
        if (place->hasMatrix)
            sprite->setMatrix(place->matrix);
        if (place->hasColorTransform)
            sprite->setColorForm(place->colorForm);
        if (isComponent)
            sendComponent(sprite, place->characterId);
        sprite->setCid(place->characterId);
        addChild(sprite, place->zOrder, place->depth);
        return true;
    }
    if (!current)
        return true;
    if (place->hasMatrix)
        current->setMatrix(place->matrix);
    if (place->hasColorTransform)
        current->setColorForm(place->colorForm);
    // A tag without an image does not say which image it moves, so the id stored by setCid decides
    // whether the sprite is a component.
    int imageId = current->getCid();
    if (std::find(m_componentFlags.begin(), m_componentFlags.end(), imageId) != m_componentFlags.end())
        sendComponent(current, imageId);
    return true;
}

const GLProgram* vuRoriNode::freshSpriteProgram()
{
    // Looked up by name once; should the cache ever hand out another program, sprites
    // just stop qualifying for reuse until it is looked up again.
    if (!m_freshSpriteProgram)
        m_freshSpriteProgram = ShaderCache::getInstance().programForKey(kShaderPositionTextureColor);
    return m_freshSpriteProgram;
}

// Answers from the id's slot while the cache's change count equals the one noted there. A new slot
// holds the largest 64-bit value, so its first use looks the name up. A null answer is remembered
// as well. The slot keeps a bare pointer without a reference, which is why the count must be
// compared before the pointer is used.
SpriteFrame* vuRoriNode::frameOfImage(int imageId, const std::string& frameName)
{
    SpriteFrameCache& cache = SpriteFrameCache::getInstance();
    if (imageId < 0 || static_cast<std::size_t>(imageId) >= m_frameOfImage.size())
        return cache.spriteFrameByName(frameName);
    RememberedFrame& remembered = m_frameOfImage[static_cast<std::size_t>(imageId)];
    const std::uint64_t changes = SpriteFrameCache::changeCount();
    if (remembered.cacheChanges != changes) {
        remembered.frame = cache.spriteFrameByName(frameName);
        remembered.cacheChanges = changes;
    }
    return remembered.frame;
}

bool vuRoriNode::reuseAtDepth(
    vuRoriSprite* sprite, SpriteFrame* frame, const std::string& frameName, int zOrder)
{
    if (!frame)
        return false; // as a sprite that cannot be created: the old image stays
    sprite->takeNextImage(frame, frameName, getContentSize(), m_color);
    // A removed and re-added child lands after every sibling of its z-order or lower;
    // reordering twice puts it there, the second move stamping it as the latest arrival.
    const std::vector<Ref*>& children = getChildren()->data();
    const auto placeOf = [&children, sprite] { return std::find(children.begin(), children.end(), sprite); };
    const auto before = placeOf() - children.begin();
    // For a sprite at 5 and a tag asking for 5, the moves go to 4 and back to 5. At the smallest
    // int the detour goes up instead, because subtracting would overflow.
    if (sprite->getZOrder() == zOrder)
        Node::reorderChild(sprite, zOrder == std::numeric_limits<int>::min() ? zOrder + 1 : zOrder - 1);
    Node::reorderChild(sprite, zOrder);
    // The order of the batch's quads has to follow the order of the children, so the sprites are
    // reindexed, but only when this one's index has changed.
    if (placeOf() - children.begin() != before)
        reindexDescendants();
    return true;
}

template <class Visit> void vuRoriNode::forEachDeclaredId(const char* frameName, Visit visit)
{
    if (!frameName)
        return;
    auto ids = m_imageIdsByName.find(frameName);
    if (ids == m_imageIdsByName.end())
        return;
    // One frame name can be declared under several ids; they are visited in the order of the tag
    // list.
    for (int id : ids->second) {
        if (id < 0 || static_cast<unsigned>(id) >= m_imageIdCount)
            break;
        visit(id);
    }
}

// Flags every declared id of the name, none of them twice. The flags are consulted at the next
// place tag, so the call itself reports nothing for sprites already shown.
void vuRoriNode::setComponentId(const char* frameName)
{
    forEachDeclaredId(frameName, [this](int id) {
        if (std::find(m_componentFlags.begin(), m_componentFlags.end(), id) == m_componentFlags.end())
            m_componentFlags.push_back(id);
    });
}

void vuRoriNode::resetComponentId(const char* frameName)
{
    forEachDeclaredId(frameName, [this](int id) {
        m_componentFlags.erase(
            std::remove(m_componentFlags.begin(), m_componentFlags.end(), id), m_componentFlags.end());
    });
}

// The cursor rests on a place tag while a handler called for that tag runs, or after a step
// stopped at an undeclared image; at other tags the call does nothing. A native listener alone is
// not enough, as a script handler must be registered.
void vuRoriNode::setComponentPos()
{
    if (!m_cursor || m_cursor->type != VURORI_TAG_PLACE || !m_componentHandler)
        return;
    auto* place = static_cast<vurori_place*>(m_cursor);
    if (auto* child = dynamic_cast<vuRoriSprite*>(getChildByTag(place->depth)))
        sendComponent(child, place->characterId);
}

vuRoriSprite* vuRoriNode::createAnimSprite(const std::string& frameName)
{
    return createAnimSprite(SpriteFrameCache::getInstance().spriteFrameByName(frameName), frameName);
}

vuRoriSprite* vuRoriNode::createAnimSprite(SpriteFrame* frame, const std::string& frameName)
{
    vuRoriSprite* sprite = vuRoriSprite::createWithSpriteFrame(frame, frameName, getContentSize());
    if (!sprite)
        return nullptr;
    // setFlipX, setFlipY and setColor reach only the children present when they are called, so a
    // new sprite picks up the stored values here.
    sprite->setFlipX(m_flipX);
    sprite->setFlipY(m_flipY);
    sprite->setColor(m_color);
    return sprite;
}

// Changes the sprites on show and also the id-to-name map, so that later place tags bring the new
// frame. The map changes even if the new frame is not in the cache yet. setComponentId goes on
// finding ids by the names in the file, since m_imageIdsByName is left alone.
void vuRoriNode::replaceSprite(const char* oldFrameName, const char* newFrameName)
{
    if (!oldFrameName || !newFrameName)
        return;
    SpriteFrame* frame = SpriteFrameCache::getInstance().spriteFrameByName(newFrameName);
    for (Ref* child : *getChildren()) {
        auto* sprite = dynamic_cast<vuRoriSprite*>(child);
        if (sprite && sprite->getFrameName() == oldFrameName && frame) {
            sprite->setDisplayFrame(frame);
            sprite->setFrameName(newFrameName);
        }
    }
    for (auto& entry : *m_imageNames)
        if (entry.second == oldFrameName)
            entry.second = newFrameName;
    // Remembered frames belong to the names before the change.
    std::fill(m_frameOfImage.begin(), m_frameOfImage.end(), RememberedFrame {});
}

void vuRoriNode::setFlipX(bool flip)
{
    m_flipX = flip;
    for (Ref* child : *getChildren())
        if (auto* sprite = dynamic_cast<vuRoriSprite*>(child))
            sprite->setFlipX(flip);
}

void vuRoriNode::setFlipY(bool flip)
{
    m_flipY = flip;
    for (Ref* child : *getChildren())
        if (auto* sprite = dynamic_cast<vuRoriSprite*>(child))
            sprite->setFlipY(flip);
}

void vuRoriNode::setColor(const Color3B& color)
{
    m_color = color;
    for (Ref* child : *getChildren())
        static_cast<Node*>(child)->setColor(color);
}

void vuRoriNode::setPosition(const Point& position)
{
    SpriteBatchNode::setPosition(position);
}

// Unlike the colour, the value is not stored in this class: it goes to the children present at the
// call.
void vuRoriNode::setOpacity(std::uint8_t opacity)
{
    for (Ref* child : *getChildren())
        static_cast<Node*>(child)->setOpacity(opacity);
}

void vuRoriNode::setBlendFunc(const BlendFunc& blend)
{
    SpriteBatchNode::setBlendFunc(blend);
    for (Ref* child : *getChildren())
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            sprite->setBlendFunc(blend);
}

// Compares the GL names of the textures rather than the texture objects, since a shared draw call
// can bind one texture, program and blend function.
bool vuRoriNode::drawsLike(const vuRoriNode* other) const
{
    const TextureAtlas* mine = getTextureAtlas();
    const TextureAtlas* theirs = other->getTextureAtlas();
    if (!mine || !theirs || !mine->getTexture() || !theirs->getTexture())
        return false;
    const BlendFunc& a = getBlendFunc();
    const BlendFunc& b = other->getBlendFunc();
    return mine->getTexture()->getName() == theirs->getTexture()->getName()
        && getShaderProgram() == other->getShaderProgram() && a.src == b.src && a.dst == b.dst;
}

vuRoriNode* vuRoriNode::nextSharingSibling()
{
    if (!m_parent)
        return nullptr;
    const std::vector<Ref*>& siblings = m_parent->getChildren()->data();
    // The list is searched only when this node no longer stands at the remembered index, so an
    // unchanged child list costs one comparison.
    if (m_siblingHint >= siblings.size() || siblings[m_siblingHint] != this) {
        auto found = std::find(siblings.begin(), siblings.end(), this);
        if (found == siblings.end())
            return nullptr;
        m_siblingHint = static_cast<std::size_t>(found - siblings.begin());
    }
    if (m_siblingHint + 1 >= siblings.size())
        return nullptr;
    // Exactly this class: a subclass may visit in its own way.
    auto* next = static_cast<Node*>(siblings[m_siblingHint + 1]);
    if (typeid(*next) != typeid(vuRoriNode))
        return nullptr;
    // A hidden sibling must not be counted on to finish the run: its visit returns at once, and
    // the quads gathered so far would stay undrawn.
    auto* node = static_cast<vuRoriNode*>(next);
    // The parent draws itself between its negative and its other children.
    if (!node->isVisible() || (getZOrder() < 0) != (node->getZOrder() < 0) || !drawsLike(node))
        return nullptr;
    return node;
}

// For matching neighbours A, B and C, A opens the run and adds its quads, B joins and adds its
// own, and C, having no matching successor, adds its quads and draws all three sets. A member
// without quads still passes the run on or closes it.
void vuRoriNode::visit()
{
    if (!m_visible)
        return;
    SharedRun& run = sharedRun();
    const bool joins = run.parent && run.parent == m_parent;
    if (run.parent && !joins)
        drawSharedRun(run); // not expected: a run's last member draws it
    vuRoriNode* next = typeid(*this) == typeid(vuRoriNode) ? nextSharingSibling() : nullptr;
    if (!joins && !next) {
        SpriteBatchNode::visit();
        // A node apart from a run keeps its own draw call, as a run keeps its own.
        QuadBatch::flush();
        return;
    }
    TextureAtlas* atlas = getTextureAtlas();
    if (!joins) {
        run.parent = m_parent;
        // Taken before any transform of this node is applied, so it is the matrix of the parent,
        // which all members share.
        run.parentMatrix = MatrixStack::modelView().current();
        run.texture = atlas->getTexture()->getName();
        run.program = getShaderProgram();
        run.blend = getBlendFunc();
    }
    if (atlas->getTotalQuads() > 0) {
        // SpriteBatchNode::visit is not called on this path, so the children must bring their
        // quads up to date here before these are copied.
        for (Ref* child : *getChildren())
            static_cast<Sprite*>(child)->updateTransform();
        const AffineTransform t = nodeToParentTransform();
        const Quad* quads = atlas->getQuads();
        const unsigned count = atlas->getTotalQuads();
        for (unsigned i = 0; i < count; ++i) {
            // Works on a copy, because the atlas has to keep its vertices in this node's own
            // space.
            Quad q = quads[i];
            for (QuadVertex* v : { &q.bl, &q.br, &q.tl, &q.tr }) {
                // Both coordinates are saved first, as y is computed after x has been overwritten.
                // With a=0, b=1, c=-1, d=0, tx=10 and ty=0, the point (2, 3) becomes (7, 2).
                const float x = v->x, y = v->y;
                v->x = t.a * x + t.c * y + t.tx;
                v->y = t.b * x + t.d * y + t.ty;
            }
            run.quads.push_back(q);
        }
    }
    if (!next)
        drawSharedRun(run);
}

// The flag is raised before the base call here and lowered after it in onExit, so code run by
// either base call still finds the node in the scene.
void vuRoriNode::onEnter()
{
    m_inScene = true;
    SpriteBatchNode::onEnter();
}

void vuRoriNode::onExit()
{
    SpriteBatchNode::onExit();
    m_inScene = false;
}

void vuRoriNode::sendSectionEnded()
{
    // A copy, because a handler may start another section and change m_currentSection while later
    // receivers still need the name of the one that ended.
    std::string section = m_currentSection;
    if (m_listener)
        m_listener->onSectionEnded(this, m_id, section);
    m_sectionEndHandler.call(engine::scriptObject(this, "vuRoriNode"), m_id, section);
    sendSharedSectionEnded(section);
}

void vuRoriNode::sendAnchor(const std::string& name)
{
    if (m_listener)
        m_listener->onAnchor(this, m_id, name);
    m_anchorHandler.call(engine::scriptObject(this, "vuRoriNode"), m_id, name);
}

// Reports the matrix as seen on screen: a horizontal flip negates a and b, so a=1, b=0.5 is sent
// as -1, -0.5, and a vertical flip does the same to c and d. The translation is zeroed because the
// position is passed separately.
void vuRoriNode::sendComponent(vuRoriSprite* sprite, int imageId)
{
    Point position = sprite->getPosition();
    animMATRIX m = sprite->getMatrix();
    if (sprite->getFlipX()) {
        m.a = -m.a;
        m.b = -m.b;
    }
    if (sprite->getFlipY()) {
        m.d = -m.d;
        m.c = -m.c;
    }
    m.tx = 0.f;
    m.ty = 0.f;
    if (m_listener)
        m_listener->onComponent(this, m_id, imageId, position, m);
    m_componentHandler.call(
        engine::scriptObject(this, "vuRoriNode"), m_id, imageId, position.x, position.y, m.a, m.d, m.b, m.c);
}

// Passing null ends the sharing. The node itself is refused, since it would retain itself and call
// its own handler twice. The new owner is retained before the old one is released, so passing the
// same owner again cannot free it in between.
void vuRoriNode::shareSectionEndHandlerOf(vuRoriNode* owner)
{
    if (owner == this)
        return;
    if (owner)
        owner->retain();
    if (m_sectionEndOwner)
        m_sectionEndOwner->release();
    m_sectionEndOwner = owner;
}

void vuRoriNode::sendSharedSectionEnded(const std::string& section)
{
    // The handler the owner holds now, or none; the call keeps the owner's registration.
    if (m_sectionEndOwner)
        m_sectionEndOwner->m_sectionEndHandler.call(engine::scriptObject(this, "vuRoriNode"), m_id, section);
}

bool loadVuRori(const char* animationFile, const char* sheetFile)
{
    // Asked before create, after which the map could no longer tell whether the sheet was there
    // earlier. count comes first because operator[] would insert an empty entry for an unknown
    // name.
    bool sheetWasCached = sheetFile && iSuperPszMap.count(sheetFile) && iSuperPszMap[sheetFile];
    SuperPsz* sheet = SuperPsz::create(sheetFile);
    if (!sheet)
        return false;
    if (SuperAnim::create(animationFile))
        return true;
    // Leave the sheet as it was before the call.
    if (!sheetWasCached)
        sheet->release();
    return false;
}

// Fetches each record through create and gives back one reference. The two are handled
// independently, so a missing animation does not keep the sheet loaded. Nodes hold references of
// their own, taken in init.
void unloadVuRori(const char* animationFile, const char* sheetFile)
{
    if (SuperAnim* animation = SuperAnim::create(animationFile))
        animation->release();
    if (SuperPsz* sheet = SuperPsz::create(sheetFile))
        sheet->release();
}
