#pragma once

// A transformed point is x' = a*x + c*y + tx, y' = b*x + d*y + ty. The linear part is
// for a y-up axis; tx and ty are stage pixels from the top-left corner, y downwards.
struct animMATRIX {
    float a = 0.f;
    float d = 0.f;
    float b = 0.f;
    float c = 0.f;
    float tx = 0.f;
    float ty = 0.f;
};

// Multiply terms are 8.8 fixed point (256 is 1.0); add terms are added to 0..255
// channel values. Terms whose flag is off are zero and unused.
struct animCOLORFORM {
    int hasAdd = 0;
    int hasMult = 0;
    int multR = 0, multG = 0, multB = 0, multA = 0;
    int addR = 0, addG = 0, addB = 0, addA = 0;
};
