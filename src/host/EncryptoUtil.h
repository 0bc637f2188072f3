#pragma once

#include <cstddef>

struct lua_State;

// XXTEA string encryption for scripts under a key of the game's own, assembled at run
// time from two build settings. No state; main thread (as every script call), though
// nothing here is shared.
//
// Every function returns a buffer allocated with malloc that the caller frees with free
// (or freeBuffer), or null with *outLength 0. outLength may be null.
class EncryptoUtil {
public:
    // Enciphers the bytes of text up to its terminator (zero-padded to whole words, no
    // length stored) and returns the ciphertext as zero-terminated lower-case hex;
    // *outLength is the number of hex digits. Input of one word comes back unenciphered.
    static char* EncryptoStr(const char* text, int* outLength);
    // Deciphers the raw bytes of data up to its first zero byte as whole words; the result
    // keeps the padding and has *outLength = 4 × words bytes (plus a terminator not
    // counted).
    static unsigned char* DecryptoStr(const char* data, int* outLength);
    // Ciphertext is binary and may hold zero bytes: this form takes its length instead of
    // stopping at the first zero. Scripts' strings come through it.
    static unsigned char* DecryptoStr(const char* data, std::size_t length, int* outLength);

    // The same with the length word of the configuration files' layout; deciphering
    // fails (null, length 0) when the stored length does not fit the data.
    static char* EncryptoStrNew(const char* text, int* outLength);
    static unsigned char* DecryptoStrNew(const char* data, int* outLength);
    static unsigned char* DecryptoStrNew(const char* data, std::size_t length, int* outLength);

    static void freeBuffer(void* buffer);

    // The script forms of EncryptoStr and DecryptoStr: they push the result as one Lua
    // string with its length and return its stack index. Defined with the bindings.
    static int scriptEncryptoStr(lua_State* L, const char* text);
    static int scriptDecryptoStr(lua_State* L, const char* data);
};
