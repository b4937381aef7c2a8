/*
 * Physical groups are checked along each file path: read from msh text and written back, kept in
 * the native binary file, and turned into the named sets of the solver files. fixture_groups puts
 * one surface in two groups, so each writer's handling of a face in several groups shows. It also
 * adds a group of a component the model does not have, which the writers must leave out.
 */
#include "platform/core/model/physical_groups.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/basic/binary_file.h"
#include "platform/core/model/io/brep_file.h"
#include "platform/core/model/io/msh_brep_input.h"
#include "platform/core/model/io/msh_brep_output.h"
#include "platform/core/model/io/msh_reader.h"
#include "platform/core/model/io/native_brep_file.h"
#include "tests/platform/core/model/file_content.h"
#include "tests/platform/core/model/hybrid_model_fixture.h"

namespace ostra {
namespace {

// The fixture's surface (the cube's bottom) in "inlet" and in "walls", its
// block in "fluid", and a group of a component the model does not have.
PhysicalGroups fixture_groups(const BRep& model) {
    const auto surface = model.surfaces().begin()->id();
    const auto block = model.blocks().begin()->id();
    return {{2, 1, "inlet", {surface}},
            {2, 2, "walls", {surface}},
            {2, 7, "gone", {uuid{}}},
            {3, 3, "fluid", {block}}};
}

// Two tetrahedra over a shared triangle, each its own volume: surface 1 (the
// shared triangle) is in "interface", volumes 1 and 2 in "solid" and volume
// 2 also in an unnamed group 9.
constexpr std::string_view grouped_msh = R"($MeshFormat
4.1 0 8
$EndMeshFormat
$PhysicalNames
2
2 5 "interface"
3 4 "solid part"
$EndPhysicalNames
$Entities
0 0 1 2
1 0 0 0 1 1 0 1 5 0
1 0 0 0 1 1 1 1 4 1 1
2 0 0 -1 1 1 0 2 4 9 1 1
$EndEntities
$Nodes
1 5 1 5
3 1 0 5
1
2
3
4
5
0 0 0
1 0 0
0 1 0
0 0 1
0 0 -1
$EndNodes
$Elements
3 3 1 3
2 1 2 1
1 1 2 3
3 1 4 1
2 1 2 3 4
3 2 4 1
3 1 3 2 5
$EndElements
)";

TEST(PhysicalGroups, MshGroupsAreReadWrittenAndReadBack) {
    const auto read = build_model_from_msh(parse_msh_document(grouped_msh, "grouped"), "grouped");
    const auto surface = read.brep.surfaces().begin()->id();
    const auto first = read.brep.blocks().begin()->id();
    const auto second = std::next(read.brep.blocks().begin())->id();
    const PhysicalGroups expected{{2, 5, "interface", {surface}},
                                  {3, 4, "solid part", {first, second}},
                                  {3, 9, "", {second}}};
    // Dimensions and tags come from the file as written. Group 9 has no $PhysicalNames entry, so
    // it reads back with an empty name, and block 2 sits in both volume groups.
    EXPECT_EQ(read.groups, expected);

    const auto path = testing::TempDir() + "grouped.msh";
    export_msh_brep(read.brep, path, read.groups);
    // An empty name is written as "group <dimension>_<tag>", here group 3_9, so the unnamed group
    // gains a name on the round trip.
    EXPECT_THAT(test::file_content(path), testing::HasSubstr("3 9 \"group 3_9\"\n"));
    auto reread = import_msh_model(path);
    // Written by position: the entities come back with other tags.
    ASSERT_EQ(reread.groups.size(), 3U);
    // The groups keep their order, so index 1 is still the group of both volumes.
    EXPECT_EQ(reread.groups[1].name, "solid part");
    EXPECT_EQ(reread.groups[1].members.size(), 2U);
    EXPECT_EQ(reread.groups[2].name, "group 3_9");

    // Without a groups argument the export writes no $PhysicalNames section at all.
    export_msh_brep(read.brep, path);
    EXPECT_THAT(test::file_content(path), testing::Not(testing::HasSubstr("$PhysicalNames")));
}

TEST(PhysicalGroups, NativeFileKeepsGroupsAndStaysVersionOneWithout) {
    const auto model = test::make_hybrid_model();
    const auto path = testing::TempDir() + "grouped.vx_brep";
    save_brep(model, path, fixture_groups(model));
    // What loads is compared with groups_in_model applied to the fixture groups, not with the
    // fixture groups as passed to save_brep.
    EXPECT_EQ(load_brep_model(path).groups, groups_in_model(fixture_groups(model), model));
    // The reader is opened with the file tag and 2 as its version argument; version() reports what
    // the file stores, which is 2 when groups were saved.
    EXPECT_EQ(BinaryFileReader(path, "OSTRABRP", 2).version(), 2U);

    save_brep(model, path);
    // Saving without groups keeps the file at version 1, and such a file loads with no groups.
    EXPECT_EQ(BinaryFileReader(path, "OSTRABRP", 2).version(), 1U);
    EXPECT_TRUE(load_brep_model(path).groups.empty());
}

TEST(PhysicalGroups, SolverFilesNameTheirSetsAfterTheGroups) {
    const auto model = test::make_hybrid_model();
    const auto groups = fixture_groups(model);
    const auto inp = testing::TempDir() + "grouped.inp";
    save_model_file(model, groups, inp, {});
    const auto inp_text = test::file_content(inp);
    for (const auto* expected :
         {"*SURFACE, NAME=inlet, TYPE=ELEMENT\n1, S1\n", "*SURFACE, NAME=walls, TYPE=ELEMENT\n",
          "*NSET, NSET=inlet\n1, 2, 3, 4\n", "*ELSET, ELSET=fluid\n1, 2\n"}) {
        // Each surface group becomes an element-face *SURFACE and an *NSET of its nodes, and the
        // block group an *ELSET, so inlet and walls both appear although they share one surface.
        EXPECT_THAT(inp_text, testing::HasSubstr(expected));
    }
    // The group whose component is not in the model leaves no trace in the file.
    EXPECT_THAT(inp_text, testing::Not(testing::HasSubstr("gone")));

    const auto foam = testing::TempDir() + "grouped.foam";
    // The case is a directory; removing it first keeps files from an earlier run from meeting the
    // checks.
    std::filesystem::remove_all(foam);
    save_model_file(model, groups, foam, {});
    const auto boundary = test::file_content(foam + "/constant/polyMesh/boundary");
    // A face goes to one patch: the first group of its surface.
    EXPECT_THAT(boundary, testing::HasSubstr("    inlet\n    {\n        type            patch;\n"
                                             "        nFaces          1;\n"));
    // walls holds only inlet's surface, so it gets no patch of its own.
    EXPECT_THAT(boundary, testing::Not(testing::HasSubstr("walls")));
    // The block group becomes a cell zone listing the block's 2 cells.
    EXPECT_THAT(test::file_content(foam + "/constant/polyMesh/cellZones"),
                testing::HasSubstr("fluid\n{\n    type cellZone;\n    cellLabels List<label> 2\n"));
}

}  // namespace
}  // namespace ostra
