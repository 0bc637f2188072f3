/*
 * Reads and writes animation tags as 32-bit words and zero-terminated strings. A tag's create goes
 * through vurori_tag::create, which takes the type and length words, and then checks the bytes
 * left before reading its own payload; on false the tag may be partly filled and the stream
 * already advanced. In the other direction writeData sets length before it calls writeHeader, so
 * whatever length held from reading is overwritten.
 */
#include "vuRori/vurori_tag.h"

#include "vuRori/swfRecords.h"
#include "vuRori/vurori_tags.h"

#include <cstring>

namespace {

// Shifts rather than copying the word's memory, so the low byte comes first on any host:
// 0x01020304 goes out as 04 03 02 01.
void writeWord(FILE* file, unsigned int word)
{
    unsigned char bytes[4] = { static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
        static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24) };
    myfileWrite(file, bytes, 4);
}

void writeInt(FILE* file, int value)
{
    writeWord(file, static_cast<unsigned int>(value));
}

void writeFloat(FILE* file, float value)
{
    unsigned int word;
    // Copies the bits, since a cast would convert the value: 1.0f goes out as 0x3F800000, not as
    // 1.
    std::memcpy(&word, &value, sizeof word);
    writeWord(file, word);
}

void writeString(FILE* file, const std::string& text)
{
    // Up to the first zero byte, then the terminator: a reader stops at the first zero.
    myfileWrite(file, text.c_str(), static_cast<int>(std::strlen(text.c_str())) + 1);
}

// Counts as writeString does, up to the first zero byte; size() would overstate a name with an
// embedded zero, and the length word would not match the bytes written.
int storedLength(const std::string& text)
{
    return static_cast<int>(std::strlen(text.c_str()));
}

bool readString(bitStream* stream, std::string* out)
{
    // Measured while the stream still stands at the string; a negative length fails and leaves out
    // untouched.
    int length = bstringLength(stream);
    if (length < 0)
        return false;
    out->assign(breadString(stream), static_cast<size_t>(length));
    return true;
}

// Two flag words, then four words for each set of terms present: 8 bytes with neither, 24 with
// one, 40 with both.
int colorBlockSize(int hasAdd, int hasMult)
{
    return 8 + (hasMult ? 16 : 0) + (hasAdd ? 16 : 0);
}

} // namespace

// A null file or a count of zero or less writes nothing and returns 0.
int myfileWrite(FILE* file, const void* data, int n)
{
    if (!file || n <= 0)
        return 0;
    return static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(n), file));
}

void vurori_deleteTagList(vurori_tag* first)
{
    // The loop keeps stack use flat however long the list is; null counts as an empty list.
    while (first) {
        vurori_tag* next = first->next;
        delete first;
        first = next;
    }
}

bool vurori_tag::create(bitStream* stream)
{
    if (stream->pos >= stream->size)
        return false;
    type = static_cast<int>(breadDWord(stream));
    length = static_cast<int>(breadDWord(stream));
    // The range test relies on these two being the lowest and highest payload types, so a type
    // added outside them must move a bound. The end marker, 0, gives false.
    return type >= VURORI_TAG_IMAGE && type <= VURORI_TAG_ANCHOR;
}

void vurori_tag::writeData(FILE*) { }

void vurori_tag::writeHeader(FILE* file)
{
    writeInt(file, type);
    writeInt(file, length);
}

void vurori_end::writeData(FILE* file)
{
    length = 0;
    writeHeader(file);
}

void vurori_show::writeData(FILE* file)
{
    length = 0;
    writeHeader(file);
}

bool vurori_remove::create(bitStream* stream)
{
    // The base call must run first: it consumes the header, so the remaining count covers the
    // payload alone.
    if (!vurori_tag::create(stream) || bremaining(stream) < 4)
        return false;
    depth = static_cast<int>(breadDWord(stream));
    return true;
}

void vurori_remove::writeData(FILE* file)
{
    length = 4;
    writeHeader(file);
    writeInt(file, depth);
}

bool vurori_lable::create(bitStream* stream)
{
    return vurori_tag::create(stream) && readString(stream, &name);
}

void vurori_lable::writeData(FILE* file)
{
    length = storedLength(name) + 1;
    writeHeader(file);
    writeString(file, name);
}

bool vurori_anchor::create(bitStream* stream)
{
    return vurori_tag::create(stream) && readString(stream, &name);
}

void vurori_anchor::writeData(FILE* file)
{
    length = storedLength(name) + 1;
    writeHeader(file);
    writeString(file, name);
}

bool vurori_image::create(bitStream* stream)
{
    if (!vurori_tag::create(stream) || bremaining(stream) < 4)
        return false;
    id = static_cast<int>(breadDWord(stream));
    return readString(stream, &name);
}

void vurori_image::writeData(FILE* file)
{
    // Four bytes of id plus the terminator: the name "abc" gives 8.
    length = storedLength(name) + 5;
    writeHeader(file);
    writeInt(file, id);
    writeString(file, name);
}

bool vurori_handle::create(bitStream* stream)
{
    if (!vurori_tag::create(stream) || bremaining(stream) < 16)
        return false;
    width = breadDWord(stream);
    height = breadDWord(stream);
    frameRateBits = breadDWord(stream);
    reserved = breadDWord(stream);
    return true;
}

float vurori_handle::getFrameRate() const
{
    float rate;
    // The rate is held as raw bits, so reading and rewriting a tag keeps it exact; memcpy
    // reinterprets them without breaking the aliasing rules.
    std::memcpy(&rate, &frameRateBits, sizeof rate);
    return rate;
}

void vurori_handle::setFrameRate(float rate)
{
    std::memcpy(&frameRateBits, &rate, sizeof rate);
}

void vurori_handle::writeData(FILE* file)
{
    length = 16;
    writeHeader(file);
    writeWord(file, width);
    writeWord(file, height);
    writeWord(file, frameRateBits);
    writeWord(file, reserved);
}

bool vurori_place::create(bitStream* stream)
{
    if (!vurori_tag::create(stream) || bremaining(stream) < 20)
        return false;
    characterId = static_cast<int>(breadDWord(stream));
    depth = static_cast<int>(breadDWord(stream));
    zOrder = static_cast<int>(breadDWord(stream));
    // The colour flag precedes the matrix flag, yet the matrix block comes before the colour block
    // in the payload.
    hasColorTransform = static_cast<int>(breadDWord(stream));
    hasMatrix = static_cast<int>(breadDWord(stream));
    if (hasMatrix != 0) {
        if (bremaining(stream) < 24)
            return false;
        matrix = makeAnimMATRIXWithStream(stream);
    }
    if (hasColorTransform != 0) {
        // The two flags tell how long the block is; look at them before reading it.
        if (bremaining(stream) < 8)
            return false;
        // Reading through a copy leaves the real stream at the flags, which
        // makeAnimCOLORFORMWithStream still has to read.
        bitStream peek = *stream;
        int hasAdd = static_cast<int>(breadDWord(&peek));
        int hasMult = static_cast<int>(breadDWord(&peek));
        if (bremaining(stream) < colorBlockSize(hasAdd, hasMult))
            return false;
        colorForm = makeAnimCOLORFORMWithStream(stream);
    }
    return true;
}

void vurori_place::writeData(FILE* file)
{
    length = 20 + (hasMatrix != 0 ? 24 : 0) + (hasColorTransform != 0 ? 40 : 0);
    writeHeader(file);
    writeInt(file, characterId);
    writeInt(file, depth);
    writeInt(file, zOrder);
    writeInt(file, hasColorTransform);
    writeInt(file, hasMatrix);
    if (hasMatrix != 0) {
        // The stored order puts d before b and c.
        writeFloat(file, matrix.a);
        writeFloat(file, matrix.d);
        writeFloat(file, matrix.b);
        writeFloat(file, matrix.c);
        writeFloat(file, matrix.tx);
        writeFloat(file, matrix.ty);
    }
    if (hasColorTransform != 0) {
        // The add flag goes first, but the multiply terms precede the add terms.
        writeInt(file, colorForm.hasAdd);
        writeInt(file, colorForm.hasMult);
        if (colorForm.hasMult != 0) {
            writeInt(file, colorForm.multR);
            writeInt(file, colorForm.multG);
            writeInt(file, colorForm.multB);
            writeInt(file, colorForm.multA);
        }
        if (colorForm.hasAdd != 0) {
            writeInt(file, colorForm.addR);
            writeInt(file, colorForm.addG);
            writeInt(file, colorForm.addB);
            writeInt(file, colorForm.addA);
        }
    }
}
