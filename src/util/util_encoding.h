#pragma once

// Conversions between GB2312, UTF-8 and UTF-16LE through iconv. They never fail to the
// caller: input that cannot be converted comes back copied unchanged (gbkToUnicode widens
// it byte by byte instead). Every returned buffer is allocated with new[] and belongs to
// the caller, who frees it with delete[]. Null input gives null. Each call opens and
// closes its own converter, so the functions are safe on any thread.

// General conversion between the iconv encodings named from and to. The input is a
// zero-terminated text, or a zero-terminated UTF-16LE text when from starts with
// "UTF-16LE". The result has room for 4 x input bytes + 2 zero bytes.
char* convertString(const char* from, const char* to, const char* text);

unsigned short* utf8ToUnicode(const char* text);
char* unicodeToUtf8(const unsigned short* text);

// Converts length bytes of GB2312 text (the whole text when length < 0); on return length
// holds the size of the result in bytes, without its terminator.
unsigned short* gbkToUnicode(const char* text, int& length);
char* unicodeToGbk(const unsigned short* text);

char* utf8ToGbk(const char* text);
char* gbkToUtf8(const char* text);
