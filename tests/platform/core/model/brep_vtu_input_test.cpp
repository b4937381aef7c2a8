/*
 * Checks load_brep_vtu and the two steps behind it, parse_vtu_document and build_model_from_vtu.
 * Files written by save_brep_vtu are read back and written again, and byte-equal files stand for a
 * full round trip. Malformed documents must throw an OpenOstraException whose text gives the
 * document name and, where known, the line.
 */
#include "platform/core/model/io/brep_vtu_input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>


#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/model/io/brep_vtu_output.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "tests/platform/core/model/file_content.h"
#include "tests/platform/core/model/hybrid_model_fixture.h"
#include "tests/platform/core/model/mixed_blocks_fixture.h"

namespace ostra {
namespace {

// What was written is read back whole when writing it again gives the same
// bytes: components, uuids, names, cells, relations, unique vertices, groups.
TEST(BRepVtuInput, WritingWhatWasReadGivesTheSameFile) {
    // The hybrid fixture plus two physical groups, one on its first surface and one on its first
    // block.
    const auto model = test::make_hybrid_model();
    const PhysicalGroups groups{{2, 3, "floor", {model.surfaces().begin()->id()}},
                                {3, 1, "fluid", {model.blocks().begin()->id()}}};
    const auto first = testing::TempDir() + "first.vtu";
    const auto second = testing::TempDir() + "second.vtu";
    save_brep_vtu(model, first, groups);
    const auto read = load_brep_vtu(first);
    EXPECT_EQ(read.groups, groups);
    EXPECT_EQ(read.brep.nb_unique_vertices(), model.nb_unique_vertices());
    EXPECT_EQ(read.brep.relations().relations().size(), model.relations().relations().size());
    EXPECT_EQ(read.brep.corners().begin()->name(), "origin");
    save_brep_vtu(read.brep, second, read.groups);
    // Byte equality also covers the uuids, names, cells and groups not checked one by one.
    EXPECT_EQ(test::file_content(first), test::file_content(second));

    // Two blocks of 2 x 2 x 3 cells with an internal line along z.
    const auto box = create_tetrahedral_box_model(
        {.block_cells = {2, 2, 3}, .nb_blocks = 2, .internal_line = BoxInternalLine::along_z});
    save_brep_vtu(box, first);
    save_brep_vtu(load_brep_vtu(first).brep, second);
    EXPECT_EQ(test::file_content(first), test::file_content(second));

    // VTK orders a wedge's vertices otherwise: read back in our order.
    const auto mixed = test::make_mixed_blocks_model();
    save_brep_vtu(mixed, first);
    const auto mixed_read = load_brep_vtu(first).brep;
    const auto& prisms = mixed_read.blocks().begin()->mesh();
    // Polyhedron 2 of the mixed block is a prism, and its vertices must come back in the order
    // they were saved in.
    EXPECT_EQ(prisms.polyhedron_type(2), CellType::prism);
    EXPECT_EQ(prisms.polyhedron_vertices(2),
              mixed.blocks().begin()->mesh().polyhedron_vertices(2));
}

// The prolog, VTKFile, UnstructuredGrid and a Piece of one point and one cell fill the document's
// first four lines, so the first array starts on its fifth line, as the expected messages say.
std::string header(std::string_view arrays) {
    return std::string{"<?xml version=\"1.0\"?>\n<VTKFile type=\"UnstructuredGrid\" "
                       "byte_order=\"LittleEndian\">\n<UnstructuredGrid>\n"
                       "<Piece NumberOfPoints=\"1\" NumberOfCells=\"1\">\n"} +
           std::string{arrays};
}

TEST(BRepVtuInput, MalformedFilesAreRefusedWithTheirPlace) {
    // One point at the origin, shared by most cases.
    const std::string points =
        "<Points><DataArray type=\"Float64\" NumberOfComponents=\"3\" "
        "format=\"ascii\">0 0 0</DataArray></Points>\n";
    // One vertex cell (type 1) on point 0, ending at offset 1.
    const std::string cells =
        "<Cells><DataArray type=\"Int64\" Name=\"connectivity\" format=\"ascii\">0"
        "</DataArray>\n<DataArray type=\"Int64\" Name=\"offsets\" format=\"ascii\">1"
        "</DataArray>\n<DataArray type=\"UInt8\" Name=\"types\" format=\"ascii\">1"
        "</DataArray></Cells>\n";
    const std::string end = "</Piece>\n</UnstructuredGrid>\n</VTKFile>\n";
    struct Case {
        std::string content;
        std::string message;
    };
    // Appended data: byte offsets after the '_' marker, four-byte headers.
    const std::vector<Case> cases{
        {"hello", "case:line 1: not a VTK XML file"},
        {"<VTKFile type=\"PolyData\">", "case:line 1: not an unstructured grid"},
        {header(points + "<Cells><DataArray type=\"Int64\" Name=\"offsets\" "
                         "format=\"binary\">AAAA</DataArray>"),
         "case:line 6: array 'offsets' is in format 'binary'"},
        {header("<Points><DataArray type=\"Float64\" NumberOfComponents=\"3\" "
                "format=\"ascii\">0 x 0</DataArray></Points>\n"),
         "case:line 5: expected a number, found 'x'"},
        {header(points + cells + end).replace(header("").find("NumberOfPoints=\"1\""), 18,
                                              "NumberOfPoints=\"2\""),
         "case:line 5: the point array '' holds 3 values for 2 tuples of 3"},
        {header(points + "<Cells><DataArray type=\"Int64\" Name=\"offsets\" "
                         "format=\"appended\" offset=\"64\"/>") +
             "<AppendedData encoding=\"raw\">_",
         "array 'offsets' starts past the end of the file"},
        {header(points + "<Cells><DataArray type=\"Int64\" Name=\"offsets\" "
                         "format=\"appended\" offset=\"0\"/>") +
             "<AppendedData encoding=\"raw\">_" + std::string{"\x10\0\0\0\0\0\0\0", 8},
         "array 'offsets' of 16 bytes does not fit in the file"},
        {header(points + cells + end), "case: no field array 'component_dimensions'"},
    };
    for (const auto& [content, message] : cases) {
        SCOPED_TRACE(content);
        try {
            // Parsing and building run together so an error from either step is caught, and the
            // name "case" prefixes each message.
            build_model_from_vtu(parse_vtu_document(content, "case"), "case");
            ADD_FAILURE() << "no error";
        } catch (const OpenOstraException& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr(message));
        }
    }
}

}  // namespace
}  // namespace ostra
