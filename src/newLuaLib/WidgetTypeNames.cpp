// Script class names of the widget classes, so that an object reached through a base
// pointer (a child, an array element, a handler argument typed "Node") comes back to
// scripts as what it is.
#include "engine/scroll/ScrollView.h"
#include "engine/scroll/TableViewCell.h"
#include "engine/script/lua/LuaObjectRegistry.h"
#include "ext/ClipNode.h"
#include "ext/PageView.h"
#include "ext/TableView.h"
#include "ext/VarnoScrollView.h"

namespace {

bool nameWidgetTypes()
{
    using engine::LuaObjectRegistry;
    LuaObjectRegistry::nameType<engine::ScrollView>("ScrollView");
    LuaObjectRegistry::nameType<engine::TableViewCell>("TableViewCell");
    LuaObjectRegistry::nameType<TableView>("TableView");
    LuaObjectRegistry::nameType<VarnoScrollView>("VarnoScrollView");
    LuaObjectRegistry::nameType<ClipNode>("ClipNode");
    LuaObjectRegistry::nameType<PageView>("PageView");
    // Not a script class of its own: reached as a page view's child, it is its base.
    LuaObjectRegistry::nameType<BSTableView>("ScrollView");
    return true;
}

[[maybe_unused]] const bool kWidgetTypesNamed = nameWidgetTypes();

} // namespace
