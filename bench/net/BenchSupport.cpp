// The benchmarks start the same real nginx as the tests; the test support sources are
// compiled into this executable once, here.
#include "support/NginxFixture.cpp"
