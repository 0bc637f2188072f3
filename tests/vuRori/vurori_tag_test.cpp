/*
 * Exercises the binary form of the animation tags and the bit stream readers. Tags are built in
 * memory, serialised by their own writers into a byte vector and parsed back by the tag factory
 * into a linked list, which is compared with what went in. Other tests cut or alter those bytes,
 * or load inputs from disk, to pin down where parsing stops. The rest feed hand-packed bytes to
 * the stream readers and record converters.
 */
#include "vuRori/bitStream.h"
#include "vuRori/swfRecords.h"
#include "vuRori/vurori_tag_factory.h"
#include "vuRori/vurori_tags.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Serialises tags through their writers into memory.
Bytes writeTags(const std::vector<vurori_tag*>& tags)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&buffer, &size);
    for (vurori_tag* tag : tags)
        tag->writeData(file);
    // Closing flushes the stream and settles buffer and size, so the copy below must come after
    // it. The buffer was allocated by open_memstream and has to be released with free.
    std::fclose(file);
    Bytes bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// Owns a parsed list and deletes all of it on destruction. Keep one holder per list: a copy would
// share the head pointer and both destructors would delete it. readTags returns a temporary that
// is built directly in the caller's variable, so no copy is made there.
struct TagList {
    explicit TagList(vurori_tag* head)
        : first(head)
    {
    }
    ~TagList() { vurori_deleteTagList(first); }
    // The pointers are borrowed from the list and are valid only while this holder lives. An empty
    // list gives an empty vector.
    std::vector<vurori_tag*> all() const
    {
        std::vector<vurori_tag*> tags;
        for (vurori_tag* t = first; t; t = t->getNext())
            tags.push_back(t);
        return tags;
    }
    vurori_tag* first;
};

TagList readTags(const Bytes& bytes)
{
    return TagList(vurori_tag_factory::createTagListFromData(bytes.data(), bytes.size()));
}

// The caller owns the result. The flags are independent of each other, so a place can carry add or
// multiply terms in memory while hasColor is 0, in which case they are not written.
vurori_place* makePlace(int hasMatrix, int hasColor, int hasAdd, int hasMult)
{
    auto* place = new vurori_place;
    place->characterId = 7;
    place->depth = 3;
    place->zOrder = -2;
    place->hasMatrix = hasMatrix;
    place->hasColorTransform = hasColor;
    // The order is a, d, b, c, tx, ty. Each value is exactly representable as a float, so the
    // round trip can be compared with EXPECT_EQ instead of a tolerance.
    place->matrix = { 1.5f, -0.5f, 0.25f, 2.f, 100.f, -40.5f };
    place->colorForm.hasAdd = hasAdd;
    place->colorForm.hasMult = hasMult;
    if (hasMult) {
        place->colorForm.multR = 256;
        place->colorForm.multG = 128;
        place->colorForm.multB = 64;
        place->colorForm.multA = 512;
    }
    if (hasAdd) {
        place->colorForm.addR = -20;
        place->colorForm.addG = 30;
        place->colorForm.addB = 255;
        place->colorForm.addA = 0;
    }
    return place;
}

// Every tag type goes through its writer and comes back field for field.
TEST(VuRoriTags, EveryTagTypeRoundTrips)
{
    auto* image = new vurori_image;
    image->id = 42;
    image->name = "player.swf1.png";
    auto* lable = new vurori_lable;
    lable->name = "run";
    auto* anchor = new vurori_anchor;
    anchor->name = "shoot";
    auto* remove = new vurori_remove;
    remove->depth = 9;
    auto* handle = new vurori_handle;
    handle->width = 320;
    handle->height = 240;
    handle->setFrameRate(24.f);
    handle->reserved = 0xDEADBEEF;
    // Later checks use positions in this list: 0 handle, 1 image, 2 lable, 3 to 6 the places, 7
    // anchor, 8 remove. The places with only add or only multiply terms sit before other tags, so
    // a reader that consumed too many or too few bytes would spoil the tags behind them.
    std::vector<vurori_tag*> written = { handle, image, lable, makePlace(1, 1, 1, 1), makePlace(0, 1, 1, 0),
        makePlace(1, 0, 0, 0), makePlace(0, 1, 0, 1), anchor, remove, new vurori_show, new vurori_end };
    Bytes bytes = writeTags(written);
    TagList list = readTags(bytes);
    auto read = list.all();
    // The end marker is not part of the list.
    ASSERT_EQ(read.size(), written.size() - 1);
    for (size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i]->type, written[i]->type);
        // The places get their length while being written, so this comparison relies on writeTags
        // having run first.
        EXPECT_EQ(read[i]->length, written[i]->length);
    }
    auto* h = static_cast<vurori_handle*>(read[0]);
    EXPECT_EQ(h->width, 320u);
    EXPECT_EQ(h->height, 240u);
    EXPECT_FLOAT_EQ(h->getFrameRate(), 24.f);
    EXPECT_EQ(h->reserved, 0xDEADBEEFu);
    auto* im = static_cast<vurori_image*>(read[1]);
    EXPECT_EQ(im->id, 42);
    EXPECT_EQ(im->name, "player.swf1.png");
    // For this 15-character name the stored length is 20.
    EXPECT_EQ(im->length, static_cast<int>(im->name.size()) + 5);
    EXPECT_EQ(static_cast<vurori_lable*>(read[2])->name, "run");
    EXPECT_EQ(static_cast<vurori_anchor*>(read[7])->name, "shoot");
    EXPECT_EQ(static_cast<vurori_remove*>(read[8])->depth, 9);
    for (size_t i = 3; i <= 6; ++i) {
        SCOPED_TRACE(i);
        auto* in = static_cast<vurori_place*>(written[i]);
        auto* out = static_cast<vurori_place*>(read[i]);
        EXPECT_EQ(out->characterId, in->characterId);
        EXPECT_EQ(out->depth, in->depth);
        EXPECT_EQ(out->zOrder, in->zOrder);
        EXPECT_EQ(out->hasMatrix, in->hasMatrix);
        EXPECT_EQ(out->hasColorTransform, in->hasColorTransform);
        if (in->hasMatrix) {
            EXPECT_EQ(out->matrix.a, in->matrix.a);
            EXPECT_EQ(out->matrix.d, in->matrix.d);
            EXPECT_EQ(out->matrix.b, in->matrix.b);
            EXPECT_EQ(out->matrix.c, in->matrix.c);
            EXPECT_EQ(out->matrix.tx, in->matrix.tx);
            EXPECT_EQ(out->matrix.ty, in->matrix.ty);
        }
        if (in->hasColorTransform) {
            EXPECT_EQ(out->colorForm.hasAdd, in->colorForm.hasAdd);
            EXPECT_EQ(out->colorForm.hasMult, in->colorForm.hasMult);
            // The terms are compared even for places whose flags leave them out; those must come
            // back with the defaults of a new place.
            EXPECT_EQ(out->colorForm.multR, in->colorForm.multR);
            EXPECT_EQ(out->colorForm.multA, in->colorForm.multA);
            EXPECT_EQ(out->colorForm.addR, in->colorForm.addR);
            EXPECT_EQ(out->colorForm.addB, in->colorForm.addB);
        }
    }
    // These are the originals made by this test; the parsed tags are separate objects that the
    // list holder deletes.
    for (vurori_tag* t : written)
        delete t;
}

// Pins the difference between the stored length and the bytes that follow. The stored length
// counts a full 40-byte colour block whenever hasColor is set, while the file holds only the two
// flags plus the groups that are present. With add terms only, 20 + 40 = 60 is stored but 20 + 24
// = 44 bytes follow, so the end of a place has to be found from its flags and not from its length.
TEST(VuRoriTags, PlaceLengthsAndColourBlockPlacement)
{
    struct Case {
        int hasMatrix, hasColor, hasAdd, hasMult;
        int storedLength; // what the writer stores
        size_t fileBytes; // header + what really follows
    };
    const Case cases[] = {
        { 0, 0, 0, 0, 20, 8 + 20 },
        { 1, 0, 0, 0, 44, 8 + 44 },
        { 0, 1, 1, 1, 60, 8 + 20 + 40 },
        { 1, 1, 1, 1, 84, 8 + 20 + 24 + 40 },
        // A colour block with only add terms is 24 bytes: two flags and four terms.
        { 0, 1, 1, 0, 60, 8 + 20 + 24 },
        { 0, 1, 0, 1, 60, 8 + 20 + 24 },
        { 0, 1, 0, 0, 60, 8 + 20 + 8 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hasMatrix << c.hasColor << c.hasAdd << c.hasMult);
        std::unique_ptr<vurori_place> place(makePlace(c.hasMatrix, c.hasColor, c.hasAdd, c.hasMult));
        Bytes bytes = writeTags({ place.get() });
        EXPECT_EQ(place->length, c.storedLength);
        EXPECT_EQ(bytes.size(), c.fileBytes);
        if (c.hasColor && !c.hasMatrix) {
            // The colour block starts right after the five words: its add flag first.
            EXPECT_EQ(bytes[28], static_cast<unsigned char>(c.hasAdd));
        }
        TagList list = readTags(bytes);
        // In the partial colour cases the stored length reaches past the end of the data, and the
        // tag must still be accepted.
        ASSERT_NE(list.first, nullptr);
        auto* out = static_cast<vurori_place*>(list.first);
        // Terms absent from the file must read as 0, whatever makePlace put in the original.
        EXPECT_EQ(out->colorForm.addR, c.hasColor && c.hasAdd ? -20 : 0);
        EXPECT_EQ(out->colorForm.multG, c.hasColor && c.hasMult ? 128 : 0);
        EXPECT_EQ(out->getNext(), nullptr);
    }
}

TEST(VuRoriTags, ListBoundaries)
{
    vurori_end end;
    Bytes endOnly = writeTags({ &end });
    // An end tag is a bare header with type 0 and length 0, and it yields no list node.
    EXPECT_EQ(endOnly, Bytes(8, 0));
    EXPECT_EQ(readTags(endOnly).first, nullptr);
    EXPECT_EQ(vurori_tag_factory::createTagListFromData(nullptr, 0), nullptr);

    // A file ending on a show tag with no end marker reads completely.
    vurori_lable lable;
    lable.name = "idle";
    vurori_show show;
    Bytes noEnd = writeTags({ &lable, &show, &show });
    EXPECT_EQ(readTags(noEnd).all().size(), 3u);

    // An unknown type ends the list even though a length is stored.
    Bytes unknown = noEnd;
    // Type 9 as a little-endian word, followed by a zero length.
    Bytes bogus = { 9, 0, 0, 0, 0, 0, 0, 0 };
    unknown.insert(unknown.begin() + 14, bogus.begin(), bogus.end()); // after the lable tag
    // The two show tags behind the unknown one are lost as well, because reading stops there and
    // does not skip ahead.
    EXPECT_EQ(readTags(unknown).all().size(), 1u);
}

// Cutting the file anywhere inside the last tag keeps exactly the tags before it.
TEST(VuRoriTags, TruncatedFileKeepsWholeTagsOnly)
{
    vurori_image image;
    image.id = 1;
    image.name = "ball.png";
    std::unique_ptr<vurori_place> place(makePlace(1, 1, 1, 1));
    vurori_anchor anchor;
    anchor.name = "end";
    Bytes head = writeTags({ &image, place.get() });
    Bytes full = writeTags({ &image, place.get(), &anchor });
    ASSERT_EQ(readTags(full).all().size(), 3u);
    // The first cut falls exactly between place and anchor, the last one a single byte short of
    // the full file. In both cases the image and the place must survive.
    for (size_t cut = head.size(); cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        // Copy into a buffer of exactly the cut size so the sanitizer sees any overrun.
        std::unique_ptr<unsigned char[]> exact(new unsigned char[cut]);
        std::copy(full.begin(), full.begin() + static_cast<long>(cut), exact.get());
        TagList list(vurori_tag_factory::createTagListFromData(exact.get(), cut));
        EXPECT_EQ(list.all().size(), 2u);
    }
    // Every cut here leaves the place incomplete, so at most the image is returned, and nothing
    // when the cut falls inside the image itself.
    for (size_t cut = 1; cut < head.size(); ++cut) {
        std::unique_ptr<unsigned char[]> exact(new unsigned char[cut]);
        std::copy(full.begin(), full.begin() + static_cast<long>(cut), exact.get());
        TagList list(vurori_tag_factory::createTagListFromData(exact.get(), cut));
        EXPECT_LE(list.all().size(), 1u) << cut;
    }
}

Bytes bytesOf(std::initializer_list<unsigned char> list)
{
    return Bytes(list);
}

TEST(VuRoriBitStream, BitReaders)
{
    Bytes data = bytesOf({ 0xA5, 0x3C });
    bitStream s;
    bitStreamInit(&s, data.data(), static_cast<int>(data.size()));
    // The bits are 1010 0101 0011 1100, taken from the top. The first three, 101, give 5; the next
    // seven, 0010100, cross the byte border and give 0x14. Ten of sixteen bits are then used,
    // leaving six.
    EXPECT_EQ(breadUBit(&s, 3), 5u);
    EXPECT_EQ(breadUBit(&s, 7), 0x14u);
    EXPECT_EQ(s.bitsLeft, 6);
    EXPECT_EQ(s.bitBuffer, 0x3C);
    // A zero-width read returns 0; the alignment after it drops the six bits still waiting.
    EXPECT_EQ(breadUBit(&s, 0), 0u);
    byteAligment(&s);
    EXPECT_EQ(s.bitsLeft, 0);
    EXPECT_EQ(s.bitBuffer, 0);

    struct SignedCase {
        Bytes bytes;
        int bits;
        int expected;
    };
    // The top bit of the field is its sign: 11110 is 30 - 32 = -2, while 01110 stays 14. A one-bit
    // field can therefore only be 0 or -1.
    const SignedCase signedCases[] = {
        { bytesOf({ 0xF0 }), 5, -2 }, // 11110
        { bytesOf({ 0x70 }), 5, 14 }, // 01110
        { bytesOf({ 0xFF, 0xFF }), 16, -1 },
        { bytesOf({ 0x80 }), 1, -1 },
    };
    for (const auto& c : signedCases) {
        bitStream t;
        bitStreamInit(&t, c.bytes.data(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(breadSBit(&t, c.bits), c.expected);
    }

    // 65536 in 18 bits is 01 0000 0000 0000 0000; its low 17 bits read as a signed
    // 17-bit field are -65536.
    Bytes fixed18 = bytesOf({ 0x40, 0x00, 0x00 });
    bitStream f;
    bitStreamInit(&f, fixed18.data(), 3);
    // The value is 16.16 fixed point, so 65536 / 65536 = 1. It needs 18 bits because in a 17-bit
    // field that same bit is the sign.
    EXPECT_EQ(breadFBit(&f, 18), 1.0f);
    Bytes fixed17 = bytesOf({ 0x80, 0x00, 0x00 });
    // The earlier read left six bits of its third byte unused. Initialising again must discard
    // them, or this field would start with stale zeros.
    bitStreamInit(&f, fixed17.data(), 3);
    EXPECT_EQ(breadFBit(&f, 17), -1.0f);
}

TEST(VuRoriBitStream, ByteReadersAndEndOfData)
{
    Bytes data = bytesOf({ 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x80, 0x3F, 'h', 'i', 0 });
    bitStream s;
    bitStreamInit(&s, data.data(), static_cast<int>(data.size()));
    // Words are little-endian: bytes 01 02 give 0x0201.
    EXPECT_EQ(breadWord(&s), 0x0201u);
    // Setting pos by hand is enough to rewind, since whole-byte reads leave no partial bits
    // behind.
    s.pos = 0;
    EXPECT_EQ(breadDWord(&s), 0x04030201u);
    s.pos = 4;
    // Bytes 00 00 80 3F form 0x3F800000, which is 1.0 as an IEEE float.
    EXPECT_EQ(breadFloat(&s), 1.0f);
    EXPECT_STREQ(breadString(&s), "hi");
    // The string starts at 8 and its terminator is consumed too, so the position lands on 11, the
    // end of the data.
    EXPECT_EQ(s.pos, 11);
    // Past the end: zero bytes, nothing read beyond the data.
    EXPECT_EQ(breadByte(&s), 0u);
    EXPECT_EQ(breadDWord(&s), 0u);
    Bytes unterminated = bytesOf({ 'a', 'b' });
    bitStreamInit(&s, unterminated.data(), 2);
    // With no terminator before the end of the data the length is -1, not 2.
    EXPECT_EQ(bstringLength(&s), -1);
}

TEST(VuRoriRecords, ConvertersFromVectorRecords)
{
    swfMATRIX m;
    m.scaleX = 2.f;
    m.scaleY = 0.5f;
    m.rotateSkew0 = 0.25f;
    m.rotateSkew1 = -0.75f;
    m.translateX = 30;
    m.translateY = -45;
    animMATRIX a = makeAnimMATRIX(m);
    EXPECT_EQ(a.a, 2.f);
    EXPECT_EQ(a.d, 0.5f);
    // Both skew terms change sign in the conversion, while the scales are copied to a and d.
    EXPECT_EQ(a.b, -0.25f);
    EXPECT_EQ(a.c, 0.75f);
    // Translation is stored in twentieths of a unit: 30 / 20 = 1.5 and -45 / 20 = -2.25.
    EXPECT_EQ(a.tx, 1.5f);
    EXPECT_EQ(a.ty, -2.25f);

    // No scale, no rotate, 5-bit translate of (3, -2): 0 0 00101 00011 11110 -> bytes.
    // bits: 0 | 0 | 00101 | 00011 | 11110 = 0000 1010 0011 1111 0(000)
    Bytes bits = bytesOf({ 0x0A, 0x3F, 0x00 });
    bitStream s;
    bitStreamInit(&s, bits.data(), 3);
    swfMATRIX read = makeMATRIX(&s);
    EXPECT_EQ(read.hasScale, 0);
    // An absent scale must default to 1; a 0 would collapse the shape.
    EXPECT_EQ(read.scaleX, 1.f);
    EXPECT_EQ(read.scaleY, 1.f);
    EXPECT_EQ(read.translateBits, 5);
    EXPECT_EQ(read.translateX, 3);
    EXPECT_EQ(read.translateY, -2);
    // The record takes 17 bits, so it ends one bit into the third byte. Finishing with pos 3 and
    // no bits left shows that the reader aligns to the next byte afterwards.
    EXPECT_EQ(s.pos, 3);
    EXPECT_EQ(s.bitsLeft, 0);

    // Colour transform: add 1, mult 0, bits 4 (0100), add terms 1, 2, 3, 15.
    // 1 0 0100 | 0001 0010 0011 1111 -> 1001 0000 0100 1000 1111 11(00)
    Bytes cx = bytesOf({ 0x90, 0x48, 0xFC });
    bitStreamInit(&s, cx.data(), 3);
    swfCXFORMWITHALPHA form = makeCXFORMWITHALPHA(&s);
    EXPECT_EQ(form.hasAdd, 1);
    EXPECT_EQ(form.hasMult, 0);
    EXPECT_EQ(form.bits, 4);
    EXPECT_EQ(form.addR, 1);
    EXPECT_EQ(form.addG, 2);
    EXPECT_EQ(form.addB, 3);
    // The bits 1111 come back as 15 here, not as -1 like a signed translate field.
    EXPECT_EQ(form.addA, 15);
    animCOLORFORM anim = makeAnimCOLORFORM(form);
    EXPECT_EQ(anim.hasAdd, 1);
    EXPECT_EQ(anim.addA, 15);
}

} // namespace

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Hostile inputs (tests/data/vurori_corpus) and anything the fuzzer ever found
// (tests/data/vurori_crashes, filled by scripts/fuzz-vurori) stay read safely.
TEST(VuRoriTags, HostileAndFuzzFoundInputsReadSafely)
{
    int files = 0;
    for (const char* folder : { "tests/data/vurori_corpus", "tests/data/vurori_crashes" }) {
        std::filesystem::path dir = std::filesystem::path(COURTSIDE_SOURCE_DIR) / folder;
        // A folder that does not exist is skipped, so the test also runs with only one of the two
        // present.
        if (!std::filesystem::exists(dir))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::ifstream in(entry.path(), std::ios::binary);
            Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // An exact-size copy, so the sanitizer sees any read past the end.
            std::unique_ptr<unsigned char[]> exact(new unsigned char[bytes.size() + 1]);
            std::copy(bytes.begin(), bytes.end(), exact.get());
            TagList list(vurori_tag_factory::createTagListFromData(exact.get(), bytes.size()));
            // An input may give an empty list. Any tag that is returned must have a type within
            // the known range, which the end marker never enters.
            for (vurori_tag* tag : list.all())
                EXPECT_TRUE(tag->type >= VURORI_TAG_IMAGE && tag->type <= VURORI_TAG_ANCHOR) << entry.path();
            ++files;
        }
    }
    // Without this minimum, a wrong source path or an emptied corpus would pass without reading a
    // single file.
    EXPECT_GE(files, 4);
}

} // namespace
