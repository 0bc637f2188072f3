#pragma once

// Hand-written pieces of the LuaHttpExtensions bindings: list access that cannot throw
// across the script boundary, and request data bounded by the script string it comes from.

#include "engine/network/HttpRequest.h"

struct lua_State;
class LuaHttpClient;

namespace httpglue {

// Copies n bytes of the string argument (argument 2), zero bytes included, but never more
// than the string holds.
void setRequestData(engine::HttpRequest* request, lua_State* L, const char* data, unsigned n);

// Byte lists: a byte as 0..255, -1 outside the list (indices from 0).
int byteAt(const engine::ByteList* list, int index);
void pushByte(engine::ByteList* list, int value);
int byteCount(const engine::ByteList* list);

// String lists (indices from 0): an index outside the list raises a script error, as
// the engine's own StringList binding does.
const char* stringAt(const engine::StringList* list, lua_State* L, int index);
void pushString(engine::StringList* list, const char* text);
int stringCount(const engine::StringList* list);

// LuaHttpClient:closeClient(): the client (self, argument 1) is deleted, and its userdata
// is cleared first, so a later call through any reference to it raises "invalid 'self'"
// instead of reaching freed memory.
void closeClientFromScript(LuaHttpClient* client, lua_State* L);

} // namespace httpglue
