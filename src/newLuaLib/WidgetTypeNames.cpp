// Script class names of the widget classes, so that an object reached through a base
// pointer (a child, an array element, a handler argument typed "Node") comes back to
// scripts as what it is.
#include "engine/scroll/ScrollView.h"
#include "engine/scroll/TableViewCell.h"
#include "engine/script/lua/LuaObjectRegistry.h"
#include "ext/ClipNode.h"
#include "ext/VarnoScrollView.h"

namespace {

bool nameWidgetTypes()
{
    using engine::LuaObjectRegistry;
    LuaObjectRegistry::nameType<engine::ScrollView>("ScrollView");
    LuaObjectRegistry::nameType<engine::TableViewCell>("TableViewCell");
    LuaObjectRegistry::nameType<VarnoScrollView>("VarnoScrollView");
    LuaObjectRegistry::nameType<ClipNode>("ClipNode");
    return true;
}

[[maybe_unused]] const bool kWidgetTypesNamed = nameWidgetTypes();

} // namespace
