#pragma once

#include <cstddef>

// C-style helpers on zero-terminated texts. 16-bit texts are arrays of unsigned short
// (UCS-2 units), not wchar_t, whose width differs between platforms.

// Map every byte in place through the C library's upper / lower case table; null comes
// back unchanged.
char* strupr(char* text);
char* strlwr(char* text);
// The same for 16-bit texts, mapping only units up to 255.
unsigned short* wcsupr(unsigned short* text);
unsigned short* wcslwr(unsigned short* text);

// Unit count; 0 for null.
size_t gg_wcslen(const unsigned short* text);
// Negative when a is smaller, positive when larger, 0 when equal.
int gg_wcscmp(const unsigned short* a, const unsigned short* b);
// Compares at most n units; 0 for n = 0.
int gg_wcsncmp(const unsigned short* a, const unsigned short* b, size_t n);
// First occurrence of a unit / a text, or null. The empty pattern matches at the start.
const unsigned short* gg_wcschr(const unsigned short* text, unsigned short unit);
const unsigned short* gg_wcsstr(const unsigned short* text, const unsigned short* pattern);

// Compare with A-Z folded to a-z; the result is the difference of the first differing
// folded bytes (as unsigned bytes), 0 when equal. The n forms stop after n bytes.
int stricmp(const char* a, const char* b);
int strnicmp(const char* a, const char* b, size_t n);
// The same over 16-bit units, folding A-Z only.
int wcsicmp(const unsigned short* a, const unsigned short* b);
int wcsnicmp(const unsigned short* a, const unsigned short* b, size_t n);
