/*
 * Checks the native .vx_brep format written by save_brep and read by load_brep. The comparison
 * helpers walk the saved and loaded models in parallel. They compare components by position, with
 * their ids, names, mesh type names and exact points, and compare elements and adjacencies
 * according to the mesh kind. They then compare relations in order and each unique vertex's
 * bindings by index, so the format must keep every numbering. Other tests reject wrong extensions,
 * a truncated file, and files written field by field with BinaryFileWriter whose unique vertex
 * tables point out of range.
 */
#include "platform/core/model/io/native_brep_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/basic/binary_file.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/mesh/mesh_file.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "tests/platform/core/model/hybrid_model_fixture.h"

namespace ostra {
namespace {

std::string temporary(const std::string& name) {
    return testing::TempDir() + name;
}

template <typename Mesh>
void expect_same_elements(const Mesh& expected, const Mesh& actual) {
    // Chosen at compile time; a mesh type that matches none of the three branches gets no element
    // comparison, only the point checks done by the caller.
    if constexpr (std::is_same_v<Mesh, EdgedCurve<3>>) {
        ASSERT_EQ(actual.nb_edges(), expected.nb_edges());
        for (index_t edge = 0; edge < expected.nb_edges(); ++edge) {
            EXPECT_EQ(actual.edge_vertices(edge), expected.edge_vertices(edge));
        }
    } else if constexpr (std::is_same_v<Mesh, SurfaceMesh<3>>) {
        ASSERT_EQ(actual.nb_polygons(), expected.nb_polygons());
        for (index_t polygon = 0; polygon < expected.nb_polygons(); ++polygon) {
            EXPECT_THAT(actual.polygon_vertices(polygon),
                        testing::ElementsAreArray(expected.polygon_vertices(polygon)));
            for (local_index_t edge = 0; edge < expected.nb_polygon_edges(polygon);
                 ++edge) {
                // Adjacency is compared per edge, so a lost or changed neighbour shows even when
                // the vertices match.
                EXPECT_EQ(actual.polygon_adjacent({polygon, edge}),
                          expected.polygon_adjacent({polygon, edge}));
            }
        }
    } else if constexpr (std::is_same_v<Mesh, SolidMesh<3>>) {
        ASSERT_EQ(actual.nb_polyhedra(), expected.nb_polyhedra());
        for (index_t polyhedron = 0; polyhedron < expected.nb_polyhedra(); ++polyhedron) {
            EXPECT_EQ(actual.polyhedron_type(polyhedron),
                      expected.polyhedron_type(polyhedron));
            EXPECT_THAT(
                actual.polyhedron_vertices(polyhedron),
                testing::ElementsAreArray(expected.polyhedron_vertices(polyhedron)));
            for (local_index_t facet = 0;
                 facet < expected.nb_polyhedron_facets(polyhedron); ++facet) {
                // Adjacency is compared per facet, after the polyhedron type and vertices.
                EXPECT_EQ(actual.polyhedron_adjacent({polyhedron, facet}),
                          expected.polyhedron_adjacent({polyhedron, facet}));
            }
        }
    }
}

template <typename Range>
void expect_same_components(const Range& expected, const Range& actual) {
    // Components are matched by position, so the loaded order must equal the saved order.
    ASSERT_EQ(actual.size(), expected.size());
    auto position = actual.begin();
    for (const auto& component : expected) {
        const auto& loaded = *position++;
        EXPECT_EQ(loaded.id(), component.id());
        EXPECT_EQ(loaded.name(), component.name());
        EXPECT_EQ(loaded.mesh().type_name(), component.mesh().type_name());
        ASSERT_EQ(loaded.mesh().nb_vertices(), component.mesh().nb_vertices());
        for (index_t vertex = 0; vertex < component.mesh().nb_vertices(); ++vertex) {
            // Points must be exactly equal, with no tolerance.
            EXPECT_EQ(loaded.mesh().point(vertex), component.mesh().point(vertex));
        }
        expect_same_elements(component.mesh(), loaded.mesh());
    }
}

void expect_same_model(const BRep& expected, const BRep& actual) {
    expect_same_components(expected.corners(), actual.corners());
    expect_same_components(expected.lines(), actual.lines());
    expect_same_components(expected.surfaces(), actual.surfaces());
    expect_same_components(expected.blocks(), actual.blocks());
    // Relations are compared in order, not as a set.
    EXPECT_THAT(actual.relations().relations(),
                testing::ElementsAreArray(expected.relations().relations()));
    ASSERT_EQ(actual.nb_unique_vertices(), expected.nb_unique_vertices());
    for (index_t unique = 0; unique < expected.nb_unique_vertices(); ++unique) {
        // Bindings are compared per unique vertex index, so the file must keep the numbering,
        // including unique vertices with no bindings.
        EXPECT_EQ(actual.component_mesh_vertices(unique),
                  expected.component_mesh_vertices(unique))
            << "unique vertex " << unique;
    }
}

TEST(NativeBRepFile, RoundTripGivesBackTheModel) {
    // The hybrid model, with its bindings made out of order, a vertex left
    // unbound and an isolated unique vertex; and a multi-block box with an
    // internal line.
    auto hybrid = test::make_hybrid_model();
    {
        BRepBuilder builder{hybrid};
        const auto& corner = *hybrid.corners().begin();
        // Unbinding and then rebinding corner vertex 0 to unique vertex 0 changes the order in
        // which the bindings were made, not the bindings themselves.
        builder.unset_unique_vertex({corner.component_id(), 0});
        builder.set_unique_vertex({corner.component_id(), 0}, 0);
        // Leaves block vertex 8 unbound; the last line of the test checks that it is still unbound
        // after loading.
        builder.unset_unique_vertex({hybrid.blocks().begin()->component_id(), 8});
        // A unique vertex with no component vertex, which the file must still count.
        builder.create_unique_vertex();
    }
    const auto box =
        create_tetrahedral_box_model({{2, 2, 3}, 2, 0.5, BoxInternalLine::along_z});
    const auto box_path = temporary("box.vx_brep");
    // save_brep returns the paths it wrote; here only the one it was given.
    EXPECT_THAT(save_brep(box, box_path), testing::ElementsAre(box_path));
    expect_same_model(box, load_brep(box_path));

    const auto hybrid_path = temporary("hybrid.vx_brep");
    save_brep(hybrid, hybrid_path);
    const auto hybrid_loaded = load_brep(hybrid_path);
    expect_same_model(hybrid, hybrid_loaded);
    // The polyhedron attribute comes back; the bindings are the model's own
    // table again, not a plain attribute.
    const auto& block = *hybrid_loaded.blocks().begin();
    // Looked up by name, storage kind and value type, so all three must come back from the file.
    const auto quality = block.mesh()
                             .polyhedron_attribute_manager()
                             .find_attribute<VariableAttribute, double>("quality");
    EXPECT_EQ(quality->value(1), 2.);
    const auto binding =
        block.mesh().vertex_attribute_manager().find_attribute_base("unique vertices");
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<VariableAttribute<index_t>>(binding), nullptr);
    EXPECT_EQ(hybrid_loaded.unique_vertex({block.component_id(), 8}), NO_ID);
}

TEST(NativeBRepFile, WrongExtensionIsRejected) {
    const auto model = test::make_hybrid_model();
    // The extension is checked on save and on load.
    EXPECT_THROW(save_brep(model, temporary("model.vtu")), OpenOstraException);
    EXPECT_THROW(load_brep(temporary("model.msh")), OpenOstraException);
}

TEST(NativeBRepFile, TruncatedFileIsRejected) {
    const auto path = temporary("truncated.vx_brep");
    save_brep(test::make_hybrid_model(), path);
    // Dropping the last 20 bytes must make load_brep throw rather than return a partial model.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 20);
    EXPECT_THROW(load_brep(path), OpenOstraException);
}

// Files that pass the container's checks but refer to what does not exist.
TEST(NativeBRepFile, ReferencesOutOfRangeAreRejected) {
    struct Case {
        std::string name;
        // Number of bindings for each unique vertex; components and vertices then hold one
        // component position and one vertex index per binding.
        std::vector<index_t> unique_vertex_sizes;
        std::vector<index_t> components;
        std::vector<index_t> vertices;
        std::string message;
    };
    // With one corner of one vertex, the only valid binding is position 0, vertex 0. "component"
    // points at position 4 and "vertex" at vertex 1. "bound twice" binds vertex 0 to two unique
    // vertices, and "lengths" declares two bindings while the arrays hold one.
    const std::vector<Case> cases{
        {"component", {1}, {4}, {0}, "component position 4 out of range"},
        {"vertex", {1}, {0}, {1}, "vertex 1 of Corner"},
        {"bound twice", {1, 1}, {0, 0}, {0, 0}, "bound to two unique vertices"},
        {"lengths", {2}, {0}, {0}, "inconsistent lengths"}};
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        const auto path = temporary("forged.vx_brep");
        {
            // One corner of one vertex and nothing else but the unique vertices.
            BRep model;
            BRepBuilder builder{model};
            const auto corner = builder.add_corner();
            create_builder(builder.modifiable_corner(corner).modifiable_mesh())
                ->create_vertex();
            // Written in order: a count of one corner with its uuid bytes, an empty name and its
            // mesh; zero counts for the other three types; three empty arrays; then the unique
            // vertex arrays of the case.
            BinaryFileWriter writer{path, "OSTRABRP", 1};
            writer.write(std::uint64_t{1});
            writer.write(corner.bytes());
            writer.write_string("");
            write_mesh(writer, model.corner(corner).mesh());
            for (int type = 0; type < 3; ++type) writer.write(std::uint64_t{0});
            writer.write_array(std::vector<std::uint8_t>{});
            writer.write_array(std::vector<index_t>{});
            writer.write_array(std::vector<index_t>{});
            writer.write_array(test_case.unique_vertex_sizes);
            writer.write_array(test_case.components);
            writer.write_array(test_case.vertices);
            // commit completes the file before it is loaded below.
            writer.commit();
        }
        try {
            load_brep(path);
            ADD_FAILURE() << "no error";
        } catch (const OpenOstraException& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr(test_case.message));
            // The message must also name the file.
            EXPECT_THAT(error.what(), testing::HasSubstr(path));
        }
    }
}

}  // namespace
}  // namespace ostra
