#pragma once

#include <string_view>

namespace ostra {

// The readers the fuzz targets drive.
enum class FuzzedFormat { msh, native_brep, hybrid_solid, vtu };

// Reads `data` as the tool would read a file of `format`, then runs the
// topology check on a model read whole. MSH and VTU data is the file content; native
// data is the payload of the file, put into a container with the format's
// header and a right checksum so that mutations reach the decoders. Bad
// input is expected to raise OpenOstraException, which is swallowed; a crash,
// a sanitizer report or any other exception is a fault.
void read_fuzz_input(FuzzedFormat format, std::string_view data);

}  // namespace ostra
