// libFuzzer entry point of one reader: OSTRA_FUZZED_FORMAT names the
// FuzzedFormat value (see fuzz_input.h), one executable per format.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ostra::read_fuzz_input(ostra::FuzzedFormat::OSTRA_FUZZED_FORMAT,
                           {reinterpret_cast<const char*>(data), size});
    return 0;
}
