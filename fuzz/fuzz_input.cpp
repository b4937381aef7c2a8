/*
 * Drives the library's readers on raw fuzz data for one format at a time. Text formats are parsed
 * from memory; native formats are wrapped into a temporary file. Models read whole then go through
 * the topology check, and any OpenOstraException is taken as a normal rejection of the input.
 */
#include "fuzz/fuzz_input.h"

#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/core/basic/binary_file.h"
#include "platform/core/basic/logger.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/mesh/hybrid_solid_file.h"
#include "platform/core/model/brep_topology_check.h"
#include "platform/core/model/io/brep_vtu_input.h"
#include "platform/core/model/io/msh_brep_input.h"
#include "platform/core/model/io/msh_reader.h"
#include "platform/core/model/io/native_brep_file.h"
#include "platform/core/model/open_ostra_model_library.h"

namespace ostra {
namespace {

// The native readers take a path: the payload goes into a per-process file.
std::string write_native_file(std::string_view magic, std::string_view extension,
                              std::string_view payload) {
    // The process id keeps parallel fuzzing processes from sharing a file; within one process each
    // input overwrites the same path.
    const auto path =
        (std::filesystem::temp_directory_path() /
         ("ostra-fuzz-" + std::to_string(::getpid()) + std::string{extension}))
            .string();
    // The writer supplies the magic, version 1 and the checksum around the payload: the header and
    // trailer that make_fuzz_seeds strips from its seeds.
    BinaryFileWriter writer{path, magic, 1};
    writer.write_bytes(payload.data(), payload.size());
    writer.commit();
    return path;
}

void read(FuzzedFormat format, std::string_view data) {
    // There is no default branch, so a new FuzzedFormat value without a case falls through and
    // reads nothing.
    switch (format) {
        case FuzzedFormat::msh:
            check_brep_topology(
                build_brep_from_msh(parse_msh_document(data, "fuzz.msh"), "fuzz.msh"));
            return;
        case FuzzedFormat::native_brep:
            check_brep_topology(
                load_brep(write_native_file("OSTRABRP", ".vx_brep", data)));
            return;
        case FuzzedFormat::hybrid_solid:
            // A hybrid solid is only loaded: it is no model, so no topology check follows.
            load_hybrid_solid(write_native_file("OSTRAHSO", ".vx_hso3d", data));
            return;
        case FuzzedFormat::vtu:
            check_brep_topology(
                build_model_from_vtu(parse_vtu_document(data, "fuzz.vtu"), "fuzz.vtu").brep);
            return;
    }
}

}  // namespace

void read_fuzz_input(FuzzedFormat format, std::string_view data) {
    OpenOstraModelLibrary::initialize();
    // Warnings about odd but readable input would flood the fuzzer's output.
    Logger::set_level(Logger::Level::error);
    try {
        // Any exception other than OpenOstraException leaves this function and reaches libFuzzer,
        // which reports it.
        read(format, data);
    } catch (const OpenOstraException&) {
        // The reader refused the input: the expected outcome of most inputs.
    }
}

}  // namespace ostra
