#include "host/EncryptoUtil.h"

extern "C" {
#include <lua.h>
}

#include <cstring>

namespace {

int pushBuffer(lua_State* L, const void* buffer, int length)
{
    if (buffer)
        lua_pushlstring(L, static_cast<const char*>(buffer), std::size_t(length));
    else
        lua_pushliteral(L, "");
    EncryptoUtil::freeBuffer(const_cast<void*>(buffer));
    return lua_gettop(L);
}

} // namespace

int EncryptoUtil::scriptEncryptoStr(lua_State* L, const char* text)
{
    int length = 0;
    char* hex = EncryptoStr(text, &length);
    return pushBuffer(L, hex, length);
}

int EncryptoUtil::scriptDecryptoStr(lua_State* L, const char* data)
{
    // The binding has checked that argument 2 (after the class table) is a string and
    // handed its characters; read it again with its length, because a ciphertext may hold
    // zero bytes that would cut it short.
    std::size_t length = 0;
    const char* bytes = lua_tolstring(L, 2, &length);
    if (bytes != data) {
        bytes = data;
        length = data ? std::strlen(data) : 0;
    }
    int plainLength = 0;
    unsigned char* plain = DecryptoStr(bytes, length, &plainLength);
    return pushBuffer(L, plain, plainLength);
}
