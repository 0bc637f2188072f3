// The benchmarks start the same real nginx and run the same programs as the tests; the
// test support sources are compiled into this executable once, here.
#include "support/NginxFixture.cpp"
