// One libFuzzer executable per target: COURTSIDE_FUZZ_TARGET names the body.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::COURTSIDE_FUZZ_TARGET(data, size);
}
