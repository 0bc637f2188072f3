#pragma once

// Cursor over a whole animation file held in memory. The byte readers work on whole
// bytes from pos; the bit readers consume the current byte bit by bit, most significant
// bit first. Reads past the end yield zero bytes instead of touching memory beyond the
// data; the tag reader checks every length before it reads, so valid files never get
// there.
struct bitStream {
    const unsigned char* data = nullptr; // not owned
    int pos = 0;
    int bitsLeft = 0; // bits of the current byte not yet consumed (0..8)
    int size = 0;
    int bitBuffer = 0; // the unconsumed low bits of the current byte
};

void bitStreamInit(bitStream* stream, const unsigned char* data, int size);

// Number of bytes between pos and the end.
int bremaining(const bitStream* stream);
// Length of the zero-terminated string at pos, terminator excluded, or -1 when no zero
// byte lies before the end of the data.
int bstringLength(const bitStream* stream);

unsigned int breadByte(bitStream* stream);
unsigned int breadWord(bitStream* stream);
unsigned int breadDWord(bitStream* stream);
float breadFloat(bitStream* stream);
// Points into the data; pos moves past the terminator. Callers check bstringLength first.
const char* breadString(bitStream* stream);

unsigned int breadUBit(bitStream* stream, int n);
int breadSBit(bitStream* stream, int n);
float breadFBit(bitStream* stream, int n);
void byteAligment(bitStream* stream);
