#include "engine/script/tolua/EngineBindings.h"

#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/actions/ActionTween.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/CallFuncN.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/EaseInOut.h"
#include "engine/actions/MoveBy.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/Spawn.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Integer.h"
#include "engine/base/StringObject.h"
#include "engine/ccb/AnimationManager.h"
#include "engine/ccb/ControlButton.h"
#include "engine/director/Director.h"
#include "engine/draw/DrawNode.h"
#include "engine/label/LabelBMFont.h"
#include "engine/label/LabelTTF.h"
#include "engine/sprite/ProgressTimer.h"
#include "engine/renderer/RenderTexture.h"
#include "engine/sprite/Scale9Sprite.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/LayerRGBA.h"
#include "engine/scene/Node.h"
#include "engine/scene/NodeRGBA.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/script/lua/LuaObjectRegistry.h"
#include "engine/script/tolua/ScriptEventHandler.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteBatchNode.h"
#include "engine/sprite/SpriteFrame.h"
#include "engine/touch/Event.h"
#include "engine/touch/Touch.h"
#include "engine/touch/TouchDispatcher.h"

#include "lua_engine_actions.h"
#include "lua_engine_base.h"
#include "lua_engine_ccb.h"
#include "lua_engine_director.h"
#include "lua_engine_draw.h"
#include "lua_engine_geometry.h"
#include "lua_engine_label.h"
#include "lua_engine_platform.h"
#include "lua_engine_renderer.h"
#include "lua_engine_scene.h"
#include "lua_engine_sprite.h"

namespace engine {

namespace {

void nameEngineTypes()
{
    using R = LuaObjectRegistry;
    R::nameType<Ref>("Ref");
    R::nameType<Array>("Array");
    R::nameType<Dictionary>("Dictionary");
    R::nameType<StringObject>("StringObject");
    R::nameType<Integer>("Integer");
    R::nameType<Event>("Event");
    R::nameType<Touch>("Touch");
    R::nameType<Node>("Node");
    R::nameType<NodeRGBA>("NodeRGBA");
    R::nameType<Scene>("Scene");
    R::nameType<Layer>("Layer");
    R::nameType<LayerRGBA>("LayerRGBA");
    R::nameType<LayerColor>("LayerColor");
    R::nameType<MoveTo>("MoveTo");
    R::nameType<MoveBy>("MoveBy");
    R::nameType<DelayTime>("DelayTime");
    R::nameType<EaseInOut>("EaseInOut");
    R::nameType<RepeatForever>("RepeatForever");
    R::nameType<ActionTween>("ActionTween");
    R::nameType<Sequence>("Sequence");
    R::nameType<Spawn>("Spawn");
    R::nameType<CallFunc>("CallFunc");
    R::nameType<CallFuncN>("CallFuncN");
    R::nameType<ActionManager>("ActionManager");
    R::nameType<Director>("Director");
    R::nameType<Scheduler>("Scheduler");
    R::nameType<TouchDispatcher>("TouchDispatcher");
    R::nameType<NotificationCenter>("NotificationCenter");
    R::nameType<Texture2D>("Texture2D");
    R::nameType<SpriteFrame>("SpriteFrame");
    R::nameType<Sprite>("Sprite");
    R::nameType<SpriteBatchNode>("SpriteBatchNode");
    R::nameType<LabelTTF>("LabelTTF");
    R::nameType<LabelBMFont>("LabelBMFont");
    R::nameType<RenderTexture>("RenderTexture");
    R::nameType<DrawNode>("DrawNode");
    R::nameType<Scale9Sprite>("Scale9Sprite");
    R::nameType<ProgressTimer>("ProgressTimer");
    R::nameType<ScriptEventHandler>("ScriptEventHandler");
    R::nameType<ControlButton>("ControlButton");
    R::nameType<AnimationManager>("AnimationManager");
}

} // namespace

void registerEngineBindings(lua_State* L)
{
    static bool s_named = false;
    if (!s_named) {
        nameEngineTypes();
        s_named = true;
    }
    // Bases first: tolua++ copies a base's ancestry into a class when the class is
    // registered.
    tolua_engine_geometry_open(L);
    tolua_engine_base_open(L);
    tolua_engine_scene_open(L);
    tolua_engine_sprite_open(L);
    tolua_engine_label_open(L);
    tolua_engine_renderer_open(L);
    tolua_engine_draw_open(L);
    tolua_engine_actions_open(L);
    tolua_engine_director_open(L);
    tolua_engine_platform_open(L);
    tolua_engine_ccb_open(L);
}

} // namespace engine
