/*
 * Adapts byte and string lists, request data and client deletion to calls from Lua, where indices
 * and lengths come from the script and are checked or cut to range before use. Nothing is kept
 * here between calls.
 */
#include "net/HttpScriptGlue.h"

#include "engine/script/tolua/ToluaExt.h"
#include "net/LuaHttpClient.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace httpglue {

void setRequestData(engine::HttpRequest* request, lua_State* L, const char* data, unsigned n)
{
    size_t available = 0;
    // Only a real string is measured, because lua_tolstring would turn a number on the stack into
    // a string in place. For other types the length stays 0.
    if (lua_type(L, 2) == LUA_TSTRING)
        lua_tolstring(L, 2, &available);
    request->setRequestData(data, n < available ? n : static_cast<unsigned>(available));
}

int byteAt(const engine::ByteList* list, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= list->size())
        return -1;
    // Through a signed char, byte 255 would come out as -1, the mark for a bad index.
    return static_cast<unsigned char>((*list)[static_cast<size_t>(index)]);
}

void pushByte(engine::ByteList* list, int value)
{
    list->push_back(static_cast<char>(value & 0xFF));
}

int byteCount(const engine::ByteList* list)
{
    return static_cast<int>(list->size());
}

const char* stringAt(const engine::StringList* list, lua_State* L, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= list->size()) {
        luaL_error(
            L, "StringList:at(%d): outside the list of %d strings", index, static_cast<int>(list->size()));
        // luaL_error does not return; this line only satisfies the function's return type.
        return "";
    }
    return (*list)[static_cast<size_t>(index)].c_str();
}

void pushString(engine::StringList* list, const char* text)
{
    list->push_back(text ? text : "");
}

int stringCount(const engine::StringList* list)
{
    return static_cast<int>(list->size());
}

void closeClientFromScript(LuaHttpClient* client, lua_State* L)
{
    toluaext_forget(L, 1);
    client->closeClient();
}

} // namespace httpglue
