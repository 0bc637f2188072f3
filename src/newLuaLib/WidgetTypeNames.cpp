// Script class names of the widget classes, so that an object reached through a base
// pointer (a child, an array element, a handler argument typed "Node") comes back to
// scripts as what it is.
#include "engine/scroll/ScrollView.h"
#include "engine/scroll/TableViewCell.h"
#include "engine/script/lua/LuaObjectRegistry.h"
#include "ext/AutoJoinNode.h"
#include "ext/CircleMenu.h"
#include "ext/CircleUi.h"
#include "ext/ClipNode.h"
#include "ext/PageView.h"
#include "ext/StepView.h"
#include "ext/TableView.h"
#include "ext/TabButton.h"
#include "ext/TabItemButton.h"
#include "ext/UnfoldList.h"
#include "ext/UnfoldListExt.h"
#include "ext/UnfoldListItem.h"
#include "ext/VarnoScrollView.h"
#include "ext/ZLattice.h"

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
    LuaObjectRegistry::nameType<CircleUi>("CircleUi");
    LuaObjectRegistry::nameType<CircleMenu>("CircleMenu");
    LuaObjectRegistry::nameType<ZLattice>("ZLattice");
    LuaObjectRegistry::nameType<AutoJoinNode>("AutoJoinNode");
    LuaObjectRegistry::nameType<TabItemButton>("TabItemButton");
    LuaObjectRegistry::nameType<TabButton>("TabButton");
    LuaObjectRegistry::nameType<StepView>("StepView");
    LuaObjectRegistry::nameType<UnfoldListItem>("UnfoldListItem");
    LuaObjectRegistry::nameType<UnfoldList>("UnfoldList");
    LuaObjectRegistry::nameType<UnfoldListExt>("UnfoldListExt");
    return true;
}

[[maybe_unused]] const bool kWidgetTypesNamed = nameWidgetTypes();

} // namespace
