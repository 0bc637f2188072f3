#pragma once

#include "vuRori/animRecords.h"
#include "vuRori/bitStream.h"

// Vector-animation records from which the place tag's fields derive. Only the
// converter side of the format uses them; the player reads converted tags.
struct swfMATRIX {
    int hasScale = 0;
    int scaleBits = 0;
    float scaleX = 0.f;
    float scaleY = 0.f;
    int hasRotate = 0;
    int rotateBits = 0;
    float rotateSkew0 = 0.f;
    float rotateSkew1 = 0.f;
    int translateBits = 0;
    int translateX = 0; // twips
    int translateY = 0; // twips
};

struct swfCXFORMWITHALPHA {
    unsigned char hasAdd = 0;
    unsigned char hasMult = 0;
    unsigned char bits = 0;
    int multR = 0, multG = 0, multB = 0, multA = 0;
    int addR = 0, addG = 0, addB = 0, addA = 0;
};

struct swfGRADRECORD {
    unsigned char ratio = 0;
    unsigned char r = 0, g = 0, b = 0, a = 0;
};

swfMATRIX makeMATRIX(bitStream* stream);
swfCXFORMWITHALPHA makeCXFORMWITHALPHA(bitStream* stream);
animMATRIX makeAnimMATRIX(const swfMATRIX& matrix);
animCOLORFORM makeAnimCOLORFORM(const swfCXFORMWITHALPHA& form);
animMATRIX makeAnimMATRIXWithStream(bitStream* stream);
animCOLORFORM makeAnimCOLORFORMWithStream(bitStream* stream);
