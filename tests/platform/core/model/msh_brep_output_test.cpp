/*
 * Round-trips models through export_msh_brep and import_msh_brep and compares summaries that do
 * not depend on how unique vertices are numbered. It also checks that a five-vertex polygon makes
 * the export throw without leaving a file. summary reduces a model to its component counts, its
 * relation count and its element counts per type. It adds a sorted list of unique vertex points,
 * each with how many component vertices of each dimension it carries.
 */
#include "platform/core/model/io/msh_brep_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/model/io/msh_brep_input.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "tests/platform/core/model/hybrid_model_fixture.h"
#include "tests/platform/core/model/model_checks.h"

namespace ostra {
namespace {

std::string sample(const std::string& name) {
    return std::string{OSTRA_DATA_DIR} + "/" + name;
}

// What an MSH round trip keeps of a model, independent of the numbering of
// the unique vertices (the importer numbers them in file order).
struct ModelSummary {
    // Counts of corners, lines, surfaces and blocks, in that order.
    std::array<index_t, 4> components{};
    std::size_t relations{0};
    // Per component type, its elements (points for corners) by type.
    std::array<std::map<int, index_t>, 4> elements;
    // Per unique vertex: its point and its number of component mesh vertices
    // of each type; sorted.
    std::vector<std::tuple<std::array<double, 3>, std::array<index_t, 4>>>
        unique_vertices;

    // Member-wise equality over all four fields.
    bool operator==(const ModelSummary&) const = default;
};

ModelSummary summary(const BRep& model) {
    ModelSummary result;
    result.components = {model.nb_corners(), model.nb_lines(), model.nb_surfaces(),
                         model.nb_blocks()};
    result.relations = model.relations().relations().size();
    for (const auto& corner : model.corners())
        result.elements[0][0] += corner.mesh().nb_vertices();
    for (const auto& line : model.lines())
        result.elements[1][2] += line.mesh().nb_edges();
    for (const auto& surface : model.surfaces()) {
        for (index_t p = 0; p < surface.mesh().nb_polygons(); ++p) {
            // Keyed by vertex count, so triangles and quads are counted apart and a change of size
            // shows.
            ++result.elements[2][surface.mesh().nb_polygon_vertices(p)];
        }
    }
    for (const auto& block : model.blocks()) {
        for (index_t p = 0; p < block.mesh().nb_polyhedra(); ++p) {
            // Blocks are keyed by the integer value of the polyhedron type.
            ++result.elements[3][static_cast<int>(block.mesh().polyhedron_type(p))];
        }
    }
    for (index_t unique = 0; unique < model.nb_unique_vertices(); ++unique) {
        const auto& listed = model.component_mesh_vertices(unique);
        // Unique vertices with no component vertex are left out here; their number is compared
        // through nb_unique_vertices instead.
        if (listed.empty()) continue;
        std::array<index_t, 4> per_type{};
        for (const auto& value : listed)
            ++per_type[value.component_id.type().dimension()];
        // The first component vertex's point stands for the whole unique vertex.
        const auto& point = test::point_of(model, listed.front());
        result.unique_vertices.emplace_back(
            std::array<double, 3>{point[0], point[1], point[2]}, per_type);
    }
    // Sorting by point, then by counts, makes the list independent of the importer's file-order
    // numbering.
    std::sort(result.unique_vertices.begin(), result.unique_vertices.end());
    return result;
}

TEST(MshBRepOutput, ImportOfTheExportGivesBackTheModel) {
    std::vector<std::pair<std::string, BRep>> models;
    for (const auto* name :
         {"cube.msh", "two_cubes.msh", "two_cubes_binary.msh", "cylinder.msh",
          "sphere_in_cube.msh", "cube_internal_line.msh"}) {
        models.emplace_back(name, import_msh_brep(sample(name)));
    }
    models.emplace_back("box", create_tetrahedral_box_model(
                                   {{2, 3, 3}, 3, 0.25, BoxInternalLine::along_z}));
    models.emplace_back("hybrid", test::make_hybrid_model());
    // One temporary file is overwritten by each model in turn.
    const auto path = testing::TempDir() + "export.msh";
    for (const auto& [name, model] : models) {
        SCOPED_TRACE(name);
        export_msh_brep(model, path);
        const auto imported = import_msh_brep(path);
        const auto expected = summary(model);
        const auto actual = summary(imported);
        EXPECT_EQ(actual.components, expected.components);
        EXPECT_EQ(actual.relations, expected.relations);
        EXPECT_EQ(actual.elements, expected.elements);
        // Counts every unique vertex, including those without component vertices that summary
        // skips.
        EXPECT_EQ(imported.nb_unique_vertices(), model.nb_unique_vertices());
        EXPECT_TRUE(actual.unique_vertices == expected.unique_vertices);
        test::expect_unique_vertices_consistent(imported);
    }
}

TEST(MshBRepOutput, PolygonOfFiveVerticesIsRejected) {
    BRep model;
    BRepBuilder builder{model};
    const auto id = builder.add_surface("PolygonalSurface3D");
    auto mesh = create_builder(builder.modifiable_surface(id).modifiable_mesh());
    for (const double angle : {0., 1., 2., 3., 4.}) {
        // Five points on the unit circle, at angles 0 to 4 radians.
        mesh->create_point(Point<3>{{std::cos(angle), std::sin(angle), 0.}});
    }
    mesh->create_polygon(std::array<index_t, 5>{0, 1, 2, 3, 4});
    const auto path = testing::TempDir() + "pentagon.msh";
    // Removes any file from an earlier run, so the check at the end sees only what this export
    // left.
    std::filesystem::remove(path);
    try {
        export_msh_brep(model, path);
        ADD_FAILURE() << "no error";
    } catch (const OpenOstraException& error) {
        EXPECT_THAT(error.what(), testing::HasSubstr("polygon 0 of Surface"));
        EXPECT_THAT(error.what(), testing::HasSubstr("5 vertices"));
    }
    // A failed export must leave no file at the path.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace ostra
