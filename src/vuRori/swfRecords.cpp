/*
 * Decodes bit-packed transform and colour records and turns them into animMATRIX and animCOLORFORM
 * values. makeMATRIX and makeCXFORMWITHALPHA read the packed form, which makeAnimMATRIX and
 * makeAnimCOLORFORM then convert; the WithStream functions read values already converted, stored
 * as floats and double words. Every reader moves the shared cursor, so the order of the reads is
 * the file format.
 */
#include "vuRori/swfRecords.h"

swfMATRIX makeMATRIX(bitStream* stream)
{
    swfMATRIX m;
    m.hasScale = static_cast<int>(breadUBit(stream, 1));
    // Scale and rotation are optional, each behind a one-bit flag, and a five-bit width (0 to 31)
    // gives the size of the values that follow.
    if (m.hasScale) {
        m.scaleBits = static_cast<int>(breadUBit(stream, 5));
        m.scaleX = breadFBit(stream, m.scaleBits);
        m.scaleY = breadFBit(stream, m.scaleBits);
    } else {
        // An absent scale means 1; the struct's default of 0 would collapse the picture.
        m.scaleX = 1.0f;
        m.scaleY = 1.0f;
    }
    m.hasRotate = static_cast<int>(breadUBit(stream, 1));
    if (m.hasRotate) {
        m.rotateBits = static_cast<int>(breadUBit(stream, 5));
        m.rotateSkew0 = breadFBit(stream, m.rotateBits);
        m.rotateSkew1 = breadFBit(stream, m.rotateBits);
    }
    m.translateBits = static_cast<int>(breadUBit(stream, 5));
    m.translateX = breadSBit(stream, m.translateBits);
    m.translateY = breadSBit(stream, m.translateBits);
    byteAligment(stream);
    return m;
}

swfCXFORMWITHALPHA makeCXFORMWITHALPHA(bitStream* stream)
{
    swfCXFORMWITHALPHA f;
    f.hasAdd = static_cast<unsigned char>(breadUBit(stream, 1));
    f.hasMult = static_cast<unsigned char>(breadUBit(stream, 1));
    f.bits = static_cast<unsigned char>(breadUBit(stream, 4));
    // The multipliers come first in the data, although the add flag was read first.
    if (f.hasMult) {
        f.multR = static_cast<int>(breadUBit(stream, f.bits));
        f.multG = static_cast<int>(breadUBit(stream, f.bits));
        f.multB = static_cast<int>(breadUBit(stream, f.bits));
        f.multA = static_cast<int>(breadUBit(stream, f.bits));
    }
    if (f.hasAdd) {
        f.addR = static_cast<int>(breadUBit(stream, f.bits));
        f.addG = static_cast<int>(breadUBit(stream, f.bits));
        f.addB = static_cast<int>(breadUBit(stream, f.bits));
        f.addA = static_cast<int>(breadUBit(stream, f.bits));
    }
    byteAligment(stream);
    return f;
}

animMATRIX makeAnimMATRIX(const swfMATRIX& m)
{
    animMATRIX a;
    a.a = m.scaleX;
    a.d = m.scaleY;
    // The skews change sign to turn the y-down linear map into a y-up one.
    a.b = -m.rotateSkew0;
    a.c = -m.rotateSkew1;
    // Twenty twips make one unit, so 250 becomes 12.5; the double divisor keeps the fraction.
    a.tx = static_cast<float>(m.translateX / 20.0);
    a.ty = static_cast<float>(m.translateY / 20.0);
    return a;
}

animCOLORFORM makeAnimCOLORFORM(const swfCXFORMWITHALPHA& f)
{
    animCOLORFORM c;
    c.hasAdd = f.hasAdd;
    c.hasMult = f.hasMult;
    c.multR = f.multR;
    c.multG = f.multG;
    c.multB = f.multB;
    c.multA = f.multA;
    c.addR = f.addR;
    c.addG = f.addG;
    c.addB = f.addB;
    c.addA = f.addA;
    return c;
}

// The stored order is a, d, b, c, tx, ty. Signs and units are taken as they stand, unlike in
// makeAnimMATRIX.
animMATRIX makeAnimMATRIXWithStream(bitStream* stream)
{
    animMATRIX m;
    m.a = breadFloat(stream);
    m.d = breadFloat(stream);
    m.b = breadFloat(stream);
    m.c = breadFloat(stream);
    m.tx = breadFloat(stream);
    m.ty = breadFloat(stream);
    return m;
}

animCOLORFORM makeAnimCOLORFORMWithStream(bitStream* stream)
{
    animCOLORFORM c;
    c.hasAdd = static_cast<int>(breadDWord(stream));
    c.hasMult = static_cast<int>(breadDWord(stream));
    // A group is stored only when its flag is nonzero; reading it regardless would shift all later
    // fields by four double words.
    if (c.hasMult != 0) {
        c.multR = static_cast<int>(breadDWord(stream));
        c.multG = static_cast<int>(breadDWord(stream));
        c.multB = static_cast<int>(breadDWord(stream));
        c.multA = static_cast<int>(breadDWord(stream));
    }
    if (c.hasAdd != 0) {
        c.addR = static_cast<int>(breadDWord(stream));
        c.addG = static_cast<int>(breadDWord(stream));
        c.addB = static_cast<int>(breadDWord(stream));
        c.addA = static_cast<int>(breadDWord(stream));
    }
    return c;
}
