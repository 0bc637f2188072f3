/*
 * Owns one Lua state and wraps pushing values, calling functions and running scripts, so that Lua
 * errors end in the log. A handler call first slots the function under arguments that are already
 * pushed, then callKeepingResult makes the protected call, and executeFunction reduces the result
 * to an int. Strings and files are compiled first and then run by runChunk. Methods take the state
 * from getLuaState, which gives null after a close, and the calls put the stack back as it was
 * below what they consumed.
 */
#include "engine/script/lua/LuaStack.h"

#include "engine/base/Log.h"
#include "engine/script/lua/FastCallGuard.h"
#include "engine/script/lua/LuaHandlerRegistry.h"
#include "engine/script/lua/LuaObjectRegistry.h"
#include "engine/script/lua/ScriptFiles.h"

#include <lua.hpp>
#include <tolua++.h>

#include <string>

namespace engine {

namespace {

// Message handler of every protected call: the error text with a traceback.
int traceback(lua_State* L)
{
    const char* message = lua_tostring(L, 1);
    // Null for anything but a string or number, so error({}) lands here: a __tostring metamethod
    // is tried first, and without one the text becomes "(error object is a table value)".
    if (!message) {
        if (!lua_isnoneornil(L, 1) && luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1))
            message = lua_tostring(L, -1);
        else
            message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    // Level 1 starts the trace at the function that raised the error, leaving this handler out.
    luaL_traceback(L, L, message, 1);
    return 1;
}

// A `require` searcher that finds "a.b" as "a/b.lua" through the file search paths, so
// that downloaded scripts shadow packaged ones as every other file does.
int searchPathLoader(lua_State* L)
{
    std::string name = luaL_checkstring(L, 1);
    for (char& c : name)
        if (c == '.')
            c = '/';
    name += ".lua";
    std::string fullPath;
    std::string data;
    if (!ScriptFiles::read(name, fullPath, data)) {
        // A searcher that returns a string has not found the module: require goes on to the next
        // one and adds the text to its final error.
        lua_pushfstring(L, "\n\tno file '%s' in the search paths", name.c_str());
        return 1;
    }
    // The "@" tells Lua that the chunk name is a file name, so messages read as path and line.
    std::string chunkName = "@" + fullPath;
    if (luaL_loadbuffer(L, data.data(), data.size(), chunkName.c_str()) != 0)
        return lua_error(L);
    return 1;
}

void installSearchPathLoader(lua_State* L)
{
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    if (lua_istable(L, -1)) {
        // After the preload searcher, before the file system ones.
        int count = static_cast<int>(lua_objlen(L, -1));
        // Moves from the end so that no searcher is overwritten: with four, 4 goes to 5, 3 to 4
        // and 2 to 3, which frees slot 2.
        for (int i = count; i >= 2; --i) {
            lua_rawgeti(L, -1, i);
            lua_rawseti(L, -2, i + 1);
        }
        lua_pushcfunction(L, searchPathLoader);
        lua_rawseti(L, -2, 2);
    }
    lua_pop(L, 2);
}

} // namespace

LuaStack::LuaStack()
{
    m_state = luaL_newstate();
    luaL_openlibs(m_state);
    tolua_open(m_state);
    m_serial = LuaObjectRegistry::open(m_state);
    LuaHandlerRegistry::open(m_state);
    installSearchPathLoader(m_state);
}

LuaStack::~LuaStack()
{
    close();
}

lua_State* LuaStack::getLuaState() const
{
    // Every use of the stack comes through here.
    FastCallGuard::checkOutside("the Lua stack");
    // A direct lua_close leaves m_state set, so the pointer alone proves nothing; the serial keeps
    // a later state at the same address from passing for this one.
    return m_state && LuaObjectRegistry::isOpen(m_state, m_serial) ? m_state : nullptr;
}

void LuaStack::close()
{
    // Null once the state is closed, which makes a second close, such as the destructor's,
    // harmless.
    if (lua_State* L = getLuaState())
        lua_close(L);
    m_state = nullptr;
}

void LuaStack::pushObjectAs(Ref* object, void* value, const char* typeName)
{
    if (lua_State* L = getLuaState())
        LuaObjectRegistry::push(L, object, value, typeName);
}

void LuaStack::pushPlainObject(void* value, const char* typeName)
{
    if (lua_State* L = getLuaState())
        LuaObjectRegistry::pushAs(L, nullptr, value, typeName);
}

void LuaStack::pushInt(int value)
{
    if (lua_State* L = getLuaState())
        lua_pushinteger(L, value);
}

void LuaStack::pushNumber(double value)
{
    if (lua_State* L = getLuaState())
        lua_pushnumber(L, value);
}

void LuaStack::pushFloat(float value)
{
    if (lua_State* L = getLuaState())
        lua_pushnumber(L, value);
}

void LuaStack::pushBoolean(bool value)
{
    if (lua_State* L = getLuaState())
        lua_pushboolean(L, value ? 1 : 0);
}

void LuaStack::pushString(const char* value)
{
    if (lua_State* L = getLuaState()) {
        if (value)
            lua_pushstring(L, value);
        else
            lua_pushnil(L);
    }
}

void LuaStack::pushString(const char* data, std::size_t length)
{
    // Unlike the overload without a length, null data gives an empty string here, not nil.
    if (lua_State* L = getLuaState())
        lua_pushlstring(L, data ? data : "", data ? length : 0);
}

void LuaStack::pushString(std::string_view value)
{
    pushString(value.data(), value.size());
}

void LuaStack::pushNil()
{
    if (lua_State* L = getLuaState())
        lua_pushnil(L);
}

bool LuaStack::pushFunctionByHandler(int handler)
{
    lua_State* L = getLuaState();
    if (!L)
        return false;
    if (LuaHandlerRegistry::push(L, handler))
        return true;
    log("[LUA ERROR] no script handler with id %d", handler);
    return false;
}

void LuaStack::removeScriptHandler(int handler)
{
    // Destructors of handler-keeping objects may run on a worker thread.
    if (!LuaObjectRegistry::onOpeningThread()) {
        LuaObjectRegistry::removeHandlerAnyThread(handler);
        return;
    }
    if (lua_State* L = getLuaState())
        LuaHandlerRegistry::remove(L, handler);
}

bool LuaStack::pushHandlerBelowArguments(int handler, int numArgs)
{
    lua_State* L = getLuaState();
    if (!L)
        return false;
    // With too few values there is no telling where the arguments begin, so the whole stack goes.
    if (numArgs < 0 || lua_gettop(L) < numArgs) {
        log("[LUA ERROR] handler %d called with %d arguments but %d on the stack", handler, numArgs,
            lua_gettop(L));
        lua_settop(L, 0);
        return false;
    }
    if (!pushFunctionByHandler(handler)) {
        // One more than the arguments, because an unknown id leaves a nil on top of them.
        lua_pop(L, numArgs + 1);
        return false;
    }
    // With two arguments the stack ends in a, b, function; inserting at -3 makes it function, a,
    // b. With none the function is already in place.
    if (numArgs > 0)
        lua_insert(L, -(numArgs + 1));
    return true;
}

int LuaStack::executeFunctionByHandler(int handler, int numArgs)
{
    if (!pushHandlerBelowArguments(handler, numArgs))
        return 0;
    return executeFunction(numArgs);
}

bool LuaStack::executeFunctionByHandlerKeepingResult(int handler, int numArgs)
{
    if (!pushHandlerBelowArguments(handler, numArgs))
        return false;
    return callKeepingResult(numArgs);
}

bool LuaStack::callKeepingResult(int numArgs)
{
    lua_State* L = getLuaState();
    if (!L)
        return false;
    LuaObjectRegistry::processPending();
    // With a top of 5 and two arguments the function is at 3; below 1 there is no room for one.
    int functionIndex = lua_gettop(L) - numArgs;
    if (numArgs < 0 || functionIndex < 1) {
        log("[LUA ERROR] %d arguments pushed but no function below them", numArgs);
        lua_settop(L, 0);
        return false;
    }
    if (!lua_isfunction(L, functionIndex)) {
        log("[LUA ERROR] value to call is a %s, not a function", luaL_typename(L, functionIndex));
        lua_settop(L, functionIndex - 1);
        return false;
    }
    // The message handler takes the function's slot and moves the rest up: handler 3, function 4,
    // arguments 5 and 6. lua_pcall consumes the function and arguments but not the handler, so the
    // result arrives at 4.
    lua_pushcfunction(L, traceback);
    lua_insert(L, functionIndex);
    if (lua_pcall(L, numArgs, 1, functionIndex) != 0) {
        log("[LUA ERROR] %s", lua_tostring(L, -1));
        // Drops the handler and the error message together.
        lua_settop(L, functionIndex - 1);
        return false;
    }
    lua_remove(L, functionIndex); // the traceback: the result now lies at functionIndex
    return true;
}

int LuaStack::executeFunction(int numArgs)
{
    lua_State* L = getLuaState();
    if (!L)
        return 0;
    // Must be taken before the call consumes the arguments: a top of 5 with two arguments gives 2,
    // the height to return to.
    int base = lua_gettop(L) - numArgs - 1;
    if (!callKeepingResult(numArgs))
        return 0;
    int result = 0;
    // lua_isnumber also accepts numeric strings, so "12" gives 12; nil or a table leaves 0.
    if (lua_isnumber(L, -1))
        result = static_cast<int>(lua_tointeger(L, -1));
    else if (lua_isboolean(L, -1))
        result = lua_toboolean(L, -1) ? 1 : 0;
    lua_settop(L, base);
    return result;
}

// Expects what a luaL_load call left on top: the compiled chunk when loadStatus is 0, otherwise
// the error message. Callers have already checked that the state is open.
int LuaStack::runChunk(int loadStatus)
{
    lua_State* L = getLuaState();
    if (loadStatus != 0) {
        log("[LUA ERROR] %s", lua_tostring(L, -1));
        lua_pop(L, 1);
        return 1;
    }
    int functionIndex = lua_gettop(L);
    lua_pushcfunction(L, traceback);
    lua_insert(L, functionIndex);
    int status = lua_pcall(L, 0, 0, functionIndex);
    if (status != 0)
        log("[LUA ERROR] %s", lua_tostring(L, -1));
    // Removes the handler, and after a failure the message above it; the chunk's own results were
    // never requested.
    lua_settop(L, functionIndex - 1);
    return status != 0 ? 1 : 0;
}

int LuaStack::executeString(const char* code)
{
    lua_State* L = getLuaState();
    if (!L || !code)
        return 1;
    return runChunk(luaL_loadstring(L, code));
}

int LuaStack::executeScriptFile(const char* path)
{
    lua_State* L = getLuaState();
    if (!L || !path)
        return 1;
    std::string fullPath;
    std::string data;
    if (!ScriptFiles::read(path, fullPath, data)) {
        log("[LUA ERROR] cannot open script file '%s'", path);
        return 1;
    }
    std::string chunkName = "@" + fullPath;
    return runChunk(luaL_loadbuffer(L, data.data(), data.size(), chunkName.c_str()));
}

int LuaStack::executeGlobalFunction(const char* name)
{
    lua_State* L = getLuaState();
    if (!L || !name)
        return 0;
    lua_getglobal(L, name);
    if (!lua_isfunction(L, -1)) {
        log("[LUA ERROR] no global function named '%s'", name);
        lua_pop(L, 1);
        return 0;
    }
    // The function just fetched is on top, which is where a call with no arguments expects it.
    return executeFunction(0);
}

void LuaStack::clean()
{
    if (lua_State* L = getLuaState())
        lua_settop(L, 0);
}

namespace {

int collectorStep(lua_State* L)
{
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}

} // namespace

void LuaStack::stepCollector()
{
    lua_State* L = getLuaState();
    // A step resets the collector's threshold, which would undo a script's "stop".
    if (!L || !lua_gc(L, LUA_GCISRUNNING, 0))
        return;
    // Finalizers run inside the step; an error of one must not leave the state unprotected.
    if (lua_cpcall(L, collectorStep, nullptr) != 0) {
        log("[LUA ERROR] %s", lua_tostring(L, -1));
        lua_pop(L, 1);
    }
}

} // namespace engine
