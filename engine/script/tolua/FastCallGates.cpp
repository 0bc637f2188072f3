#include "engine/script/tolua/FastCallGates.h"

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

bool toluaext_position_is_leaf(const engine::Node* node)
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
