/*
 * Builds nodes from scene-file descriptions, with one loader class per node kind. createNode makes
 * the node and takes from the description whatever construction needs, such as an image or a font.
 * applyProperty then handles one property at a time, passing names it does not know up to its base
 * loader until NodeLoader returns false. Properties used at creation are recognised again in
 * applyProperty, where just their type is checked. A wrong value type is logged and the property
 * skipped, while missing resources are reported through reader.fail.
 */
#include "engine/ccb/NodeLoader.h"

#include "engine/base/Log.h"
#include "engine/ccb/ControlButton.h"
#include "engine/ccb/SceneReader.h"
#include "engine/ccb/SceneUnits.h"
#include "engine/label/LabelBMFont.h"
#include "engine/label/LabelTTF.h"
#include "engine/menu/Menu.h"
#include "engine/menu/MenuItem.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/LayerGradient.h"
#include "engine/sprite/Scale9Sprite.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteFrameCache.h"

namespace engine {

namespace {

using scenefile::Property;
using scenefile::ValueType;

// Shared body of the loader() factories. The result is autoreleased, so a caller that wants to
// keep it must retain it.
template <class T> T* make()
{
    auto* loader = new T();
    loader->autorelease();
    return loader;
}

// A property with the right name but another type counts as absent. createNode then takes its
// default or fails, and the mismatch itself is logged when applyProperty meets it.
const Property* find(const scenefile::NodeDesc& desc, const char* name, ValueType type)
{
    for (const auto& p : desc.properties)
        if (p.name == name && p.value.type == type)
            return &p;
    return nullptr;
}

// The frame of a SpriteFrame value whose sheet is named; loads the sheet once.
SpriteFrame* sheetFrame(const scenefile::Value& v, SceneReader& reader)
{
    auto* cache = &SpriteFrameCache::getInstance();
    // The cache is asked by frame name first, so the sheet file is read when that name is not
    // there yet.
    SpriteFrame* frame = cache->spriteFrameByName(v.text2);
    if (!frame) {
        cache->addSpriteFramesWithFile(v.text);
        frame = cache->spriteFrameByName(v.text2);
    }
    if (!frame)
        reader.fail("no sprite frame \"" + v.text2 + "\" in \"" + v.text + "\"");
    return frame;
}

// A sprite showing a SpriteFrame value (an image file or a sheet's frame); null, with
// the read failed, when it cannot be made.
Sprite* spriteFor(const scenefile::Value& v, SceneReader& reader)
{
    // Without a sheet name, text2 is the image file itself. With one, it is the name of a frame in
    // that sheet.
    if (v.text.empty()) {
        Sprite* sprite = Sprite::create(v.text2);
        if (!sprite)
            reader.fail("cannot load image \"" + v.text2 + "\"");
        return sprite;
    }
    // sheetFrame has already reported a missing frame, so null is passed on without a second
    // message.
    SpriteFrame* f = sheetFrame(v, reader);
    return f ? Sprite::createWithSpriteFrame(f) : nullptr;
}

Color3B color(const scenefile::Value& v)
{
    return Color3B { v.r, v.g, v.b };
}

} // namespace

bool NodeLoader::wrongType(const Property& property)
{
    log("scene file: property \"%s\" has the wrong value type", property.name.c_str());
    // True means the property was recognised, so callers can return this result directly and the
    // name is not taken for an unknown one.
    return true;
}

NodeLoader* NodeLoader::loader()
{
    return make<NodeLoader>();
}

Node* NodeLoader::createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader)
{
    (void)parent, (void)desc, (void)reader;
    return Node::create();
}

// End of the chain for the properties any node has. It returns true for a known name, even if its
// value was refused, and false for an unknown one, which leaves the verdict to the caller.
bool NodeLoader::applyProperty(Node* node, const Property& p, const Size& parentSize, SceneReader& reader)
{
    (void)reader;
    const auto& v = p.value;
    // Matches on the name alone and reports the type through typeOk. A known name with a bad type
    // therefore stops at its own branch and is logged, instead of falling through to the unknown
    // case.
    const auto is = [&](const char* name, ValueType type, bool& typeOk) {
        if (p.name != name)
            return false;
        typeOk = v.type == type;
        return true;
    };
    bool ok = false;
    if (is("position", ValueType::Position, ok)) {
        if (!ok)
            return wrongType(p);
        // Positions and sizes in the file are resolved against the parent's size, so parentSize
        // must be that of the node this one will sit in.
        node->setPosition(scenefile::resolvePosition(v, parentSize));
    } else if (is("contentSize", ValueType::Size, ok)) {
        if (!ok)
            return wrongType(p);
        node->setContentSize(scenefile::resolveSize(v, parentSize));
    } else if (is("anchorPoint", ValueType::Point, ok)) {
        if (!ok)
            return wrongType(p);
        node->setAnchorPoint(Point(v.x, v.y));
    } else if (is("scale", ValueType::ScaleXY, ok)) {
        if (!ok)
            return wrongType(p);
        node->setScaleX(v.x);
        node->setScaleY(v.y);
    } else if (is("rotation", ValueType::Float, ok)) {
        if (!ok)
            return wrongType(p);
        node->setRotation(v.x);
    } else if (is("visible", ValueType::Bool, ok)) {
        if (!ok)
            return wrongType(p);
        // Booleans arrive in the integer field, and any value but zero is true.
        node->setVisible(v.integer != 0);
    } else if (is("ignoreAnchorPointForPosition", ValueType::Bool, ok)) {
        if (!ok)
            return wrongType(p);
        node->ignoreAnchorPointForPosition(v.integer != 0);
    } else if (is("tag", ValueType::Integer, ok)) {
        if (!ok)
            return wrongType(p);
        node->setTag(v.integer);
    } else if (is("zOrder", ValueType::Integer, ok)) {
        if (!ok)
            return wrongType(p);
        node->setZOrder(v.integer);
    } else if (is("color", ValueType::Color3, ok)) {
        if (!ok)
            return wrongType(p);
        node->setColor(color(v));
    } else if (is("opacity", ValueType::Byte, ok)) {
        if (!ok)
            return wrongType(p);
        // The value type has been checked to be Byte, so narrowing the integer field is expected
        // here.
        node->setOpacity(static_cast<std::uint8_t>(v.integer));
    } else {
        return false;
    }
    return true;
}

LayerLoader* LayerLoader::loader()
{
    return make<LayerLoader>();
}

Node* LayerLoader::createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader)
{
    (void)parent, (void)desc, (void)reader;
    return Layer::create();
}

bool LayerLoader::applyProperty(Node* node, const Property& p, const Size& parentSize, SceneReader& reader)
{
    if (p.name == "touchEnabled") {
        if (p.value.type != ValueType::Bool)
            return wrongType(p);
        // The cast is checked, so on a node that is not a Layer the property has no effect but
        // still counts as handled.
        if (auto* layer = dynamic_cast<Layer*>(node))
            layer->setTouchEnabled(p.value.integer != 0);
        return true;
    }
    return NodeLoader::applyProperty(node, p, parentSize, reader);
}

LayerColorLoader* LayerColorLoader::loader()
{
    return make<LayerColorLoader>();
}

Node* LayerColorLoader::createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader)
{
    (void)parent, (void)desc, (void)reader;
    // Starts opaque white. A file's color and opacity are applied afterwards through NodeLoader's
    // branches.
    return LayerColor::create(Color4B { 255, 255, 255, 255 });
}

bool LayerColorLoader::applyProperty(
    Node* node, const Property& p, const Size& parentSize, SceneReader& reader)
{
    if (p.name == "blendFunc") {
        if (p.value.type != ValueType::BlendFunc)
            return wrongType(p);
        // Checked as in LayerLoader: another kind of node is left alone, and the property is still
        // reported as handled.
        if (auto* layer = dynamic_cast<LayerColor*>(node))
            layer->setBlendFunc(BlendFunc { p.value.src, p.value.dst });
        return true;
    }
    return LayerLoader::applyProperty(node, p, parentSize, reader);
}

LayerGradientLoader* LayerGradientLoader::loader()
{
    return make<LayerGradientLoader>();
}

Node* LayerGradientLoader::createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader)
{
    (void)parent, (void)desc, (void)reader;
    // Both ends start opaque black, so a file that sets one colour gets a gradient from or to
    // black.
    return LayerGradient::create(Color4B { 0, 0, 0, 255 }, Color4B { 0, 0, 0, 255 });
}

bool LayerGradientLoader::applyProperty(
    Node* node, const Property& p, const Size& parentSize, SceneReader& reader)
{
    // An unchecked cast, so this loader must be given a LayerGradient. A derived loader that
    // overrides createNode has to keep to that.
    auto* layer = static_cast<LayerGradient*>(node);
    const auto& v = p.value;
    // Paired names share one type check, and the inner test picks the end. Colour and opacity of
    // each end are separate properties, so either can appear without the other.
    if (p.name == "startColor" || p.name == "endColor") {
        if (v.type != ValueType::Color3)
            return wrongType(p);
        if (p.name == "startColor")
            layer->setStartColor(color(v));
        else
            layer->setEndColor(color(v));
    } else if (p.name == "startOpacity" || p.name == "endOpacity") {
        if (v.type != ValueType::Byte)
            return wrongType(p);
        if (p.name == "startOpacity")
            layer->setStartOpacity(static_cast<std::uint8_t>(v.integer));
        else
            layer->setEndOpacity(static_cast<std::uint8_t>(v.integer));
    } else if (p.name == "vector") {
        if (v.type != ValueType::Point)
            return wrongType(p);
        layer->setVector(Point(v.x, v.y));
    } else {
        // From here the name goes to LayerColorLoader for blendFunc, then LayerLoader for
        // touchEnabled, then NodeLoader.
        return LayerColorLoader::applyProperty(node, p, parentSize, reader);
    }
    return true;
}

MenuLoader* MenuLoader::loader()
{
    return make<MenuLoader>();
}

Node* MenuLoader::createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader)
{
    (void)parent, (void)desc, (void)reader;
    return Menu::create();
}

bool MenuLoader::applyProperty(Node* node, const Property& p, const Size& parentSize, SceneReader& reader)
{
    if (p.name == "enabled") {
        if (p.value.type != ValueType::Bool)
            return wrongType(p);
        // Relies on createNode having made a Menu. Other layer properties, touchEnabled among
        // them, go on to LayerLoader.
        static_cast<Menu*>(node)->setEnabled(p.value.integer != 0);
        return true;
    }
    return LayerLoader::applyProperty(node, p, parentSize, reader);
}

// Common part of the menu item loaders, which call it for names they do not handle themselves. It
// requires a MenuItem, because the cast is unchecked.
bool MenuItemLoader::applyProperty(Node* node, const Property& p, const Size& parentSize, SceneReader& reader)
{
    auto* item = static_cast<MenuItem*>(node);
    const auto& v = p.value;
    if (p.name == "enabled") {
        if (v.type != ValueType::Bool)
            return wrongType(p);
        item->setEnabled(v.integer != 0);
        return true;
    }
    if (p.name == "callback") {
        if (v.type != ValueType::Callback)
            return wrongType(p);
        // Bound the way control callbacks are; the event mask does not apply to items.
        Ref* target = nullptr;
        // The reader looks up the handler and fills in target. An empty result leaves the item's
        // handler as it is, yet the property still counts as handled.
        const ControlHandler handler = reader.resolveControlSelector(v.target, v.text, target);
        if (handler)
            item->setHandler(target, handler);
        return true;
    }
    // Goes straight to NodeLoader, since menu items are not layers and touchEnabled has no meaning
    // for them.
    return NodeLoader::applyProperty(node, p, parentSize, reader);
}

MenuItemSpriteLoader* MenuItemSpriteLoader::loader()
{
    return make<MenuItemSpriteLoader>();
}

Node* MenuItemSpriteLoader::createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader)
{
    (void)parent;
    // The normal image is needed by the constructor, so it is looked up in the whole description
    // before any property is applied. Without it no node is made and the read fails.
    const Property* normal = find(desc, "normalSpriteFrame", ValueType::SpriteFrame);
    if (!normal) {
        reader.fail("MenuItemSprite without a normalSpriteFrame");
        return nullptr;
    }
    Sprite* image = spriteFor(normal->value, reader);
    // A null image has already been reported by spriteFor where loading failed, so null is
    // returned without a further message.
    return image ? MenuItemSprite::create(image) : nullptr;
}

bool MenuItemSpriteLoader::applyProperty(
    Node* node, const Property& p, const Size& parentSize, SceneReader& reader)
{
    auto* item = static_cast<MenuItemSprite*>(node);
    // Already used by createNode, so just the type is checked. Returning true keeps the name from
    // being reported as unknown.
    if (p.name == "normalSpriteFrame")
        return p.value.type == ValueType::SpriteFrame ? true : wrongType(p);
    if (p.name == "selectedSpriteFrame" || p.name == "disabledSpriteFrame") {
        if (p.value.type != ValueType::SpriteFrame)
            return wrongType(p);
        // These two images are optional. If one cannot be made, the item keeps its present image
        // for that state and the property is still handled.
        Sprite* image = spriteFor(p.value, reader);
        if (image && p.name == "selectedSpriteFrame")
            item->setSelectedImage(image);
        else if (image)
            item->setDisabledImage(image);
        return true;
    }
    return MenuItemLoader::applyProperty(node, p, parentSize, reader);
}

MenuItemLabelLoader* MenuItemLabelLoader::loader()
{
    return make<MenuItemLabelLoader>();
}

Node* MenuItemLabelLoader::createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader)
{
    (void)parent;
    const Property* text = find(desc, "string", ValueType::String);
    const Property* font = find(desc, "fontName", ValueType::String);
    const Property* size = find(desc, "fontSize", ValueType::Float);
    // Text, font and size are constructor arguments, so they are gathered here with defaults for
    // what the file leaves out. With no fontName or fontSize the label uses Arial at 24.
    const std::string fontName = font ? font->value.text : "Arial";
    MenuItemLabel* item
        = MenuItemLabel::create(text ? text->value.text : "", fontName, size ? size->value.x : 24.f);
    // The one failure reported here is put down to the font, and the message names the one tried,
    // which may be the default.
    if (!item)
        reader.fail("cannot find font \"" + fontName + "\"");
    return item;
}

bool MenuItemLabelLoader::applyProperty(
    Node* node, const Property& p, const Size& parentSize, SceneReader& reader)
{
    auto* item = static_cast<MenuItemLabel*>(node);
    // The three creation properties are accepted here but not applied again.
    if (p.name == "string" || p.name == "fontName")
        return p.value.type == ValueType::String ? true : wrongType(p);
    if (p.name == "fontSize")
        return p.value.type == ValueType::Float ? true : wrongType(p);
    if (p.name == "labelColor" || p.name == "disabledColor") {
        if (p.value.type != ValueType::Color3)
            return wrongType(p);
        if (p.name == "labelColor")
            item->setLabelColor(color(p.value));
        else
            item->setDisabledColor(color(p.value));
        return true;
    }
    // On to MenuItemLoader, which adds enabled and callback before the general node properties.
    return MenuItemLoader::applyProperty(node, p, parentSize, reader);
}

SpriteLoader* SpriteLoader::loader()
{
    return make<SpriteLoader>();
}

Node* SpriteLoader::createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader)
{
    (void)parent;
    const Property* frame = find(desc, "displayFrame", ValueType::SpriteFrame);
    // The image is optional for a sprite, unlike for a menu item: without one an empty sprite is
    // made. A displayFrame that is present but cannot be loaded gives null.
    return frame ? spriteFor(frame->value, reader) : Sprite::create();
}

bool SpriteLoader::applyProperty(Node* node, const Property& p, const Size& parentSize, SceneReader& reader)
{
    auto* sprite = static_cast<Sprite*>(node);
    // The frame is already on the sprite from createNode, so it is not loaded a second time.
    if (p.name == "displayFrame")
        return p.value.type == ValueType::SpriteFrame ? true : wrongType(p);
    if (p.name == "flipX" || p.name == "flipY") {
        if (p.value.type != ValueType::Bool)
            return wrongType(p);
        // The two flips are separate properties, so each leaves the other axis as it was.
        if (p.name == "flipX")
            sprite->setFlipX(p.value.integer != 0);
        else
            sprite->setFlipY(p.value.integer != 0);
        return true;
    }
    if (p.name == "blendFunc") {
        if (p.value.type != ValueType::BlendFunc)
            return wrongType(p);
        sprite->setBlendFunc(BlendFunc { p.value.src, p.value.dst });
        return true;
    }
    return NodeLoader::applyProperty(node, p, parentSize, reader);
}

Scale9SpriteLoader* Scale9SpriteLoader::loader()
{
    return make<Scale9SpriteLoader>();
}

Node* Scale9SpriteLoader::createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader)
{
    (void)parent;
    const Property* frame = find(desc, "spriteFrame", ValueType::SpriteFrame);
    const Property* insets = find(desc, "capInsets", ValueType::Insets);
    // The four inset values are passed in order as the Rect's x, y, width and height. With no
    // capInsets an empty Rect is passed.
    const Rect cap
        = insets ? Rect(insets->value.x, insets->value.y, insets->value.z, insets->value.w) : Rect();
    // A stretched sprite has nothing to slice without an image, so a missing frame fails the read
    // here, where SpriteLoader would make an empty sprite.
    if (!frame) {
        reader.fail("Scale9Sprite without a spriteFrame");
        return nullptr;
    }
    // The same file-or-sheet choice as spriteFor, repeated because that helper makes a plain
    // Sprite and cannot pass on the insets.
    if (frame->value.text.empty()) {
        Scale9Sprite* sprite = Scale9Sprite::create(frame->value.text2, cap);
        if (!sprite)
            reader.fail("cannot load image \"" + frame->value.text2 + "\"");
        return sprite;
    }
    SpriteFrame* f = sheetFrame(frame->value, reader);
    return f ? Scale9Sprite::createWithSpriteFrame(f, cap) : nullptr;
}

bool Scale9SpriteLoader::applyProperty(
    Node* node, const Property& p, const Size& parentSize, SceneReader& reader)
{
    // The frame and the insets went into the constructor together, so neither is applied again
    // here.
    if (p.name == "spriteFrame")
        return p.value.type == ValueType::SpriteFrame ? true : wrongType(p);
    if (p.name == "capInsets")
        return p.value.type == ValueType::Insets ? true : wrongType(p);
    if (p.name == "preferredSize") {
        if (p.value.type != ValueType::Size)
            return wrongType(p);
        // Sets the same content size as the contentSize property does in NodeLoader. If a file
        // gives both, the one applied later holds.
        node->setContentSize(scenefile::resolveSize(p.value, parentSize));
        return true;
    }
    return NodeLoader::applyProperty(node, p, parentSize, reader);
}

LabelTTFLoader* LabelTTFLoader::loader()
{
    return make<LabelTTFLoader>();
}

Node* LabelTTFLoader::createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader)
{
    (void)parent;
    const Property* text = find(desc, "string", ValueType::String);
    const Property* font = find(desc, "fontName", ValueType::String);
    const Property* size = find(desc, "fontSize", ValueType::Float);
    const std::string fontName = font ? font->value.text : "Arial";
    // Created with the final text, font and size, so a label with a non-default font does not have
    // to be changed after it is built.
    LabelTTF* label = LabelTTF::create(text ? text->value.text : "", fontName, size ? size->value.x : 24.f);
    if (!label)
        reader.fail("cannot find font \"" + fontName + "\"");
    return label;
}

bool LabelTTFLoader::applyProperty(Node* node, const Property& p, const Size& parentSize, SceneReader& reader)
{
    auto* label = static_cast<LabelTTF*>(node);
    if (p.name == "string" || p.name == "fontName")
        return p.value.type == ValueType::String ? true : wrongType(p);
    if (p.name == "fontSize")
        return p.value.type == ValueType::Float ? true : wrongType(p);
    if (p.name == "dimensions") {
        if (p.value.type != ValueType::Size)
            return wrongType(p);
        // Resolved against the parent's size, like contentSize, so a relative text box follows the
        // parent it is loaded into.
        label->setDimensions(scenefile::resolveSize(p.value, parentSize));
        return true;
    }
    if (p.name == "horizontalAlignment" || p.name == "verticalAlignment") {
        // The integer is cast to an enum below, so a value outside 0 to 2 is refused here and
        // logged like a wrong type. A 3 would leave the alignment unchanged.
        if (p.value.type != ValueType::Integer || p.value.integer < 0 || p.value.integer > 2)
            return wrongType(p);
        if (p.name == "horizontalAlignment")
            label->setHorizontalAlignment(static_cast<TextHAlignment>(p.value.integer));
        else
            label->setVerticalAlignment(static_cast<TextVAlignment>(p.value.integer));
        return true;
    }
    return NodeLoader::applyProperty(node, p, parentSize, reader);
}

LabelBMFontLoader* LabelBMFontLoader::loader()
{
    return make<LabelBMFontLoader>();
}

Node* LabelBMFontLoader::createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader)
{
    (void)parent;
    const Property* text = find(desc, "string", ValueType::String);
    const Property* font = find(desc, "fntFile", ValueType::String);
    // A bitmap font has no default to fall back on, so a missing fntFile fails the read. Missing
    // text merely gives an empty label.
    if (!font) {
        reader.fail("LabelBMFont without a fntFile");
        return nullptr;
    }
    LabelBMFont* label = LabelBMFont::create(text ? text->value.text : "", font->value.text);
    if (!label)
        reader.fail("cannot load bitmap font \"" + font->value.text + "\"");
    return label;
}

bool LabelBMFontLoader::applyProperty(
    Node* node, const Property& p, const Size& parentSize, SceneReader& reader)
{
    // Both were used by createNode. The remaining properties are the general ones, so nothing here
    // needs the label's own type.
    if (p.name == "string" || p.name == "fntFile")
        return p.value.type == ValueType::String ? true : wrongType(p);
    return NodeLoader::applyProperty(node, p, parentSize, reader);
}

ControlButtonLoader* ControlButtonLoader::loader()
{
    return make<ControlButtonLoader>();
}

Node* ControlButtonLoader::createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader)
{
    (void)parent, (void)reader;
    ControlButton* button = ControlButton::create();
    // Insets shape the background, so they come first whatever the file's order.
    if (const Property* insets = find(desc, "capInsets", ValueType::Insets))
        button->setCapInsets(Rect(insets->value.x, insets->value.y, insets->value.z, insets->value.w));
    const Property* font = find(desc, "fontName", ValueType::String);
    const Property* size = find(desc, "fontSize", ValueType::Float);
    // A missing fontSize is passed as 0, which setTitleFont ignores, so the button keeps its own
    // 24. The font is set before any title exists, so the label is created with it.
    button->setTitleFont(font ? font->value.text : "", size ? size->value.x : 0.f);
    return button;
}

bool ControlButtonLoader::applyProperty(
    Node* node, const Property& p, const Size& parentSize, SceneReader& reader)
{
    auto* button = static_cast<ControlButton*>(node);
    const auto& v = p.value;
    // These three were taken by createNode and are just type-checked here.
    if (p.name == "capInsets")
        return v.type == ValueType::Insets ? true : wrongType(p);
    if (p.name == "fontName")
        return v.type == ValueType::String ? true : wrongType(p);
    if (p.name == "fontSize")
        return v.type == ValueType::Float ? true : wrongType(p);
    if (p.name == "title") {
        if (v.type != ValueType::String)
            return wrongType(p);
        // Makes the title label on first use, with the font chosen in createNode. titleColor may
        // come before or after it, because the button remembers the colour.
        button->setTitle(v.text);
    } else if (p.name == "titleColor") {
        if (v.type != ValueType::Color3)
            return wrongType(p);
        button->setTitleColor(color(v));
    } else if (p.name == "backgroundSpriteFrame") {
        if (v.type != ValueType::SpriteFrame)
            return wrongType(p);
        if (v.text.empty()) {
            // The background is created with the insets set in createNode, which is why those
            // could not wait for their turn in the file.
            button->setBackgroundFile(v.text2);
        } else if (SpriteFrame* f = sheetFrame(v, reader)) {
            button->setBackgroundSpriteFrame(f);
        }
    } else if (p.name == "preferredSize") {
        if (v.type != ValueType::Size)
            return wrongType(p);
        // Kept by the button as a wish, not written as its content size. If either side resolves
        // to zero, the button sizes itself from its background and title.
        button->setPreferredSize(scenefile::resolveSize(v, parentSize));
    } else if (p.name == "enabled") {
        if (v.type != ValueType::Bool)
            return wrongType(p);
        button->setEnabled(v.integer != 0);
    } else if (p.name == "ccControl") {
        if (v.type != ValueType::Callback)
            return wrongType(p);
        Ref* target = nullptr;
        // Resolved as for a menu item's callback, but here the file's event mask is kept. A mask
        // of 0 registers nothing, because addTargetWithAction drops it.
        const ControlHandler handler = reader.resolveControlSelector(v.target, v.text, target);
        if (handler)
            button->addTargetWithAction(target, handler, v.events);
    } else {
        // A button is a Layer, so touchEnabled is handled next and the node properties after it. A
        // contentSize set that way lasts until the button's next relayout, which replaces it.
        return LayerLoader::applyProperty(node, p, parentSize, reader);
    }
    return true;
}

} // namespace engine
