/*
 * Checks the MSH importer end to end, through import_msh_brep on sample files and
 * build_brep_from_msh on documents parsed from in-memory text. The sample cases compare component
 * counts, boundary relations and unique vertices against expected numbers, and require every
 * polyhedron to have a positive volume. Further tests check that uuids are stable across loads,
 * that shared surfaces conform to their blocks and that a line can be internal to a block. Others
 * check the errors raised for inconsistent data and the warnings for entities and nodes that are
 * left out. The helpers count boundary relations from the bounded side, and test conformity by
 * carrying each surface vertex through its unique vertex into the block.
 */
#include "platform/core/model/io/msh_brep_input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include <absl/container/flat_hash_set.h>

#include "platform/core/basic/logger.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/mesh/surface_mesh.h"
#include "platform/core/model/io/msh_reader.h"

namespace ostra {
namespace {

std::string sample(const std::string& name) {
    return std::string{OSTRA_DATA_DIR} + "/" + name;
}

// Counts each boundary relation once, from the component it bounds; corners are not asked, so a
// corner shows up only as the boundary of a line.
index_t nb_boundary_relations(const BRep& brep) {
    index_t count = 0;
    for (const auto& line : brep.lines()) count += brep.boundaries(line).size();
    for (const auto& surface : brep.surfaces()) count += brep.boundaries(surface).size();
    for (const auto& block : brep.blocks()) count += brep.boundaries(block).size();
    return count;
}

// Every triangle of the surface is a facet of a tetrahedron of the block.
bool surface_is_conforming_to(const BRep& brep, const Surface3D& surface,
                              const Block3D& block) {
    const auto& mesh = surface.mesh();
    for (index_t polygon = 0; polygon < mesh.nb_polygons(); ++polygon) {
        PolyhedronFacetVertices vertices;
        for (const auto vertex : mesh.polygon_vertices(polygon)) {
            // The surface vertex reaches the block through its unique vertex, since the two meshes
            // number their vertices independently.
            const auto unique = brep.unique_vertex({surface.component_id(), vertex});
            const auto local = brep.component_mesh_vertices(unique, block.id());
            // A unique vertex with no vertex in the block means this polygon cannot be a block
            // facet.
            if (local.empty()) return false;
            // If the block has several vertices on this unique vertex, only the first one is
            // tried.
            vertices.push_back(local.front());
        }
        // The facet lookup uses the block-local vertices gathered above; a single polygon without
        // a matching facet fails the whole surface.
        if (!block.mesh().polyhedron_facet_from_vertices(vertices)) return false;
    }
    return true;
}

TEST(MshBRepInput, SampleModelsGiveTheirComponentsAndRelations) {
    struct Case {
        std::string file;
        std::array<index_t, 4> components;
        index_t boundary_relations;
        index_t unique_vertices;
    };
    // For cube.msh the relation count 12 * 2 + 6 * 4 + 6 = 54 matches twelve lines of two corners,
    // six surfaces of four lines and the one block of six surfaces.
    const std::vector<Case> cases{
        {"cube.msh", {8, 12, 6, 1}, 12 * 2 + 6 * 4 + 6, 141},
        {"two_cubes.msh", {12, 20, 11, 2}, 20 * 2 + 10 * 4 + 4 + 6 + 6, 255},
        {"two_cubes_binary.msh", {12, 20, 11, 2}, 20 * 2 + 10 * 4 + 4 + 6 + 6, 255},
        {"cube_internal_line.msh", {10, 13, 6, 1}, 13 * 2 + 6 * 4 + 6, 147},
        // Two circles and a seam; the side bounded by all three lines, two disks.
        {"cylinder.msh", {2, 3, 3, 1}, 2 + 2 + 3 + 2 + 3, 210},
        // The sphere's two pole curves have no elements and are skipped.
        {"sphere_in_cube.msh", {10, 13, 7, 2}, 59, 503},
    };
    for (const auto& test_case : cases) {
        // Prefixes every failure in this iteration with the file name.
        SCOPED_TRACE(test_case.file);
        const auto brep = import_msh_brep(sample(test_case.file));
        EXPECT_EQ(brep.nb_corners(), test_case.components[0]);
        EXPECT_EQ(brep.nb_lines(), test_case.components[1]);
        EXPECT_EQ(brep.nb_surfaces(), test_case.components[2]);
        EXPECT_EQ(brep.nb_blocks(), test_case.components[3]);
        EXPECT_EQ(nb_boundary_relations(brep), test_case.boundary_relations);
        EXPECT_EQ(brep.nb_unique_vertices(), test_case.unique_vertices);
        for (const auto& block : brep.blocks()) {
            for (index_t p = 0; p < block.mesh().nb_polyhedra(); ++p) {
                // ASSERT leaves the test at the first polyhedron that is not positively oriented,
                // instead of reporting each one.
                ASSERT_GT(block.mesh().polyhedron_volume(p), 0.);
            }
        }
    }
}

// A component's uuid comes from its entity: loading the file again gives the
// same ones, so the models written from it are the same bytes.
TEST(MshBRepInput, ComponentsGetTheSameUuidsOnEveryLoad) {
    // Gathers the ids in corner, line, surface, block order, so the equality below also requires
    // the same component order on both loads.
    const auto ids = [](const BRep& brep) {
        std::vector<uuid> result;
        for (const auto& corner : brep.corners()) result.push_back(corner.id());
        for (const auto& line : brep.lines()) result.push_back(line.id());
        for (const auto& surface : brep.surfaces()) result.push_back(surface.id());
        for (const auto& block : brep.blocks()) result.push_back(block.id());
        return result;
    };
    const auto first = ids(import_msh_brep(sample("two_cubes.msh")));
    EXPECT_EQ(ids(import_msh_brep(sample("two_cubes.msh"))), first);
    // The set drops duplicates, so equal sizes show that no two components share a uuid.
    EXPECT_EQ(absl::flat_hash_set<uuid>(first.begin(), first.end()).size(), first.size());
}

TEST(MshBRepInput, SharedSurfacesConformToBothBlocks) {
    for (const auto* file : {"two_cubes.msh", "sphere_in_cube.msh"}) {
        SCOPED_TRACE(file);
        const auto brep = import_msh_brep(sample(file));
        index_t shared = 0;
        for (const auto& surface : brep.surfaces()) {
            const auto blocks = brep.incidences(surface);
            // A surface with two incident blocks is the shared one; each file must have exactly
            // one.
            if (blocks.size() == 2) ++shared;
            for (const auto& block : blocks) {
                // Conformity is checked against every incident block, not only for the shared
                // surface.
                EXPECT_TRUE(surface_is_conforming_to(brep, surface, block));
            }
        }
        EXPECT_EQ(shared, 1u);
    }
}

TEST(MshBRepInput, EmbeddedLineIsInternalToItsBlock) {
    const auto brep = import_msh_brep(sample("cube_internal_line.msh"));
    const auto& block = *brep.blocks().begin();
    // The line must be internal to the block, keep its two end corners as boundaries, and bound
    // nothing itself.
    const auto internal = brep.internal_lines(block);
    ASSERT_EQ(internal.size(), 1u);
    EXPECT_EQ(brep.boundaries(*internal.begin()).size(), 2u);
    EXPECT_TRUE(brep.incidences(*internal.begin()).empty());
}

std::string file_with(const std::string& entities, const std::string& nodes,
                      const std::string& elements) {
    // Builds an MSH 4.1 ASCII document (header "4.1 0 8") with the given sections in order after
    // the format header.
    return "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n" + entities + nodes + elements;
}

// One node block on volume 1 with nodes tagged 1 to 4 at the origin and the three unit points,
// enough for one tetrahedron.
const std::string tetrahedron_nodes =
    "$Nodes\n1 4 1 4\n3 1 0 4\n1\n2\n3\n4\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n$EndNodes\n";

TEST(MshBRepInput, InconsistentDataIsReported) {
    struct Case {
        std::string content;
        std::string message;
    };
    // One volume, tag 1, spanning the unit box, with no physical tags and no bounding surfaces.
    const std::string one_volume =
        "$Entities\n0 0 0 1\n1 0 0 0 1 1 1 0 0\n$EndEntities\n";
    // Each element section holds one block with one tetrahedron (type 4) tagged 7. The cases break
    // one cross-reference each: a node tag, the volume tag, a bounding surface (tag 5, added to
    // the volume line), or a repeated node tag with an empty $Elements section.
    const std::vector<Case> cases{
        {file_with(one_volume, tetrahedron_nodes,
                   "$Elements\n1 1 1 1\n3 1 4 1\n7 1 2 3 9\n$EndElements\n"),
         "model.msh: element 7 of volume 1 uses node 9, which the file does not define"},
        {file_with(one_volume, tetrahedron_nodes,
                   "$Elements\n1 1 1 1\n3 2 4 1\n7 1 2 3 4\n$EndElements\n"),
         "model.msh: elements of volume 2, which the $Entities section does not define"},
        {file_with("$Entities\n0 0 0 1\n1 0 0 0 1 1 1 0 1 5\n$EndEntities\n",
                   tetrahedron_nodes,
                   "$Elements\n1 1 1 1\n3 1 4 1\n7 1 2 3 4\n$EndElements\n"),
         "model.msh: volume 1 is bounded by surface 5, which the file does not define"},
        {file_with(one_volume,
                   "$Nodes\n1 2 1 4\n3 1 0 2\n1\n1\n0 0 0\n1 0 0\n$EndNodes\n",
                   "$Elements\n0 0 1 1\n$EndElements\n"),
         "model.msh: node tag 1 appears twice"},
    };
    for (const auto& test_case : cases) {
        try {
            // The file name passed to both calls is the prefix that every expected message starts
            // with.
            build_brep_from_msh(parse_msh_document(test_case.content, "model.msh"),
                                "model.msh");
            // Reached only if nothing was thrown; an exception of another type escapes the catch
            // and fails the test.
            ADD_FAILURE() << "no error for: " << test_case.message;
        } catch (const OpenOstraException& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr(test_case.message));
        }
    }
}

// A point without elements, and a volume node no element uses (as gmsh may
// leave after its optimisation): both left out, each with a warning.
TEST(MshBRepInput, EntitiesWithoutElementsAndUnusedNodesAreLeftOutWithAWarning) {
    std::vector<std::string> warnings;
    // Keeps only warn-level messages, in the order they are logged.
    Logger::set_sink([&warnings](Logger::Level level, std::string_view text) {
        if (level == Logger::Level::warn) warnings.emplace_back(text);
    });
    // One point at (5, 5, 5) with no elements and one volume, plus five nodes of which the fifth,
    // at (0.2, 0.2, 0.2), is used by no tetrahedron.
    const auto content =
        file_with("$Entities\n1 0 0 1\n1 5 5 5 0\n1 0 0 0 1 1 1 0 0\n$EndEntities\n",
                  "$Nodes\n1 5 1 5\n3 1 0 5\n1\n2\n3\n4\n5\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n"
                  "0.2 0.2 0.2\n$EndNodes\n",
                  "$Elements\n1 1 1 1\n3 1 4 1\n7 1 2 3 4\n$EndElements\n");
    const auto brep = build_brep_from_msh(parse_msh_document(content, "m.msh"), "m.msh");
    // The sink holds a reference to a local vector, so it is reset before any assertion can leave
    // the test early.
    Logger::set_sink({});
    EXPECT_EQ(brep.nb_corners(), 0u);
    EXPECT_EQ(brep.nb_blocks(), 1u);
    // Only the four nodes of the tetrahedron become unique vertices.
    EXPECT_EQ(brep.nb_unique_vertices(), 4u);
    ASSERT_EQ(warnings.size(), 2u);
    // The point's warning comes first, then the one about unused nodes.
    EXPECT_THAT(warnings[0], testing::HasSubstr("point 1 has no elements"));
    EXPECT_THAT(warnings[1],
                testing::HasSubstr("m.msh: 1 node(s) used by no element left out"));
}

}  // namespace
}  // namespace ostra
