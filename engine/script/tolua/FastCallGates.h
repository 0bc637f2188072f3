#pragma once

// Gates of the fast bound calls (toluaext.lua): the shim of a method that some
// implementation turns into a way back into Lua asks its gate first, and leaves the call
// to the classic binding when the gate says no. Inline: they run on every such call.

#include "engine/draw/DrawNode.h"
#include "engine/label/LabelBMFont.h"
#include "engine/label/LabelTTF.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/LayerRGBA.h"
#include "engine/scene/Node.h"
#include "engine/scene/NodeRGBA.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/Scale9Sprite.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteBatchNode.h"

#include <typeinfo>

// Whether node is of one of the exact classes whose setPosition(point) (where every
// position change ends) and setVisible were read and found to be leaves: they keep
// Node's or Sprite's, which only store and mark dirty. SortNode, SortLayer and
// perspectiveNode call position handlers from setPosition; menus and touch widgets reset
// their touches when hidden. Any other class (those, a subclass, a class added later)
// takes the classic path.
inline bool toluaext_is_plain_node(const engine::Node* node)
{
    // Addresses, not type_info equality: a false "no" (another copy of a type_info) only
    // costs the classic path, and a name comparison would cost more than the call saves.
    const std::type_info* type = &typeid(*node);
    return type == &typeid(engine::Sprite) || type == &typeid(engine::Node)
        || type == &typeid(engine::NodeRGBA) || type == &typeid(engine::Layer)
        || type == &typeid(engine::LayerRGBA) || type == &typeid(engine::LayerColor)
        || type == &typeid(engine::Scene) || type == &typeid(engine::SpriteBatchNode)
        || type == &typeid(engine::LabelTTF) || type == &typeid(engine::LabelBMFont)
        || type == &typeid(engine::Scale9Sprite) || type == &typeid(engine::DrawNode);
}
