/*
 * Tests the binary mesh file layer. write_mesh and read_mesh store and restore a mesh, with its
 * vertex and element attributes, through a BinaryFileWriter and BinaryFileReader that share one
 * magic and version. Round trips cover solids, surfaces, curves and point sets, comparing element
 * vertices, adjacencies, links around vertices and attributes of each stored value type. A
 * hand-written tetrahedral solid is then damaged one field at a time; each damage must raise
 * OpenOstraException with a telling message. Non-finite reals must be refused with an error that
 * gives their byte offset in the file.
 */
#include "platform/core/mesh/mesh_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>

#include "platform/core/geometry/frame.h"
#include "platform/core/mesh/attribute_file.h"
#include "platform/core/mesh/edged_curve_builder.h"
#include "platform/core/mesh/point_set_builder.h"
#include "tests/platform/core/mesh/mesh_fixtures.h"

namespace ostra {
namespace {

// Writer and reader get the same magic and version 1, so each accepts the other's files.
constexpr std::string_view MAGIC = "MESHTEST";

std::string file_path() {
    return testing::TempDir() + "mesh_file_test.bin";
}

// Every file in these tests is made here at one temporary path: the callback fills the writer,
// then commit ends the writing.
void write_file(const std::function<void(BinaryFileWriter&)>& write) {
    BinaryFileWriter writer{file_path(), MAGIC, 1};
    write(writer);
    writer.commit();
}

template <typename Mesh, typename Written>
std::unique_ptr<Mesh> round_trip(const Written& mesh) {
    write_file([&mesh](BinaryFileWriter& writer) { write_mesh(writer, mesh); });
    BinaryFileReader reader{file_path(), MAGIC, 1};
    auto read = read_mesh<Mesh>(reader);
    reader.expect_end();
    return read;
}

template <typename T>
void expect_same_attribute(const AttributeManager& written, const AttributeManager& read,
                           const std::string& name) {
    const auto expected = written.find_attribute<VariableAttribute, T>(name);
    const auto actual = read.find_attribute<VariableAttribute, T>(name);
    EXPECT_EQ(actual->default_value(), expected->default_value()) << name;
    // This is an ASSERT so the loop never reads past the end of the shorter attribute.
    ASSERT_EQ(actual->nb_elements(), expected->nb_elements()) << name;
    for (index_t element = 0; element < expected->nb_elements(); ++element) {
        EXPECT_EQ(actual->value(element), expected->value(element)) << name;
    }
}

// Vertex positions are compared through the "points" attribute of type Point<3>, along with the
// class name and the vertex count.
void expect_same_vertices(const VertexSet<3>& written, const VertexSet<3>& read) {
    EXPECT_EQ(read.type_name(), written.type_name());
    ASSERT_EQ(read.nb_vertices(), written.nb_vertices());
    expect_same_attribute<Point<3>>(written.vertex_attribute_manager(),
                                    read.vertex_attribute_manager(), "points");
}

TEST(MeshFileTest, SolidRoundTripKeepsElementsAdjacenciesAndAttributes) {
    const auto solid = test::hexahedron_pyramid_tetrahedron();
    auto& vertices = solid->vertex_attribute_manager();
    // Each attribute gets a default and one different value at a single element, so both the
    // default and the per-element storage are checked.
    vertices.find_or_create_attribute<VariableAttribute>("real", 0.5)
        ->set_value(3, -2.25);
    vertices.find_or_create_attribute<VariableAttribute>("single", 1.f)
        ->set_value(2, 3.5f);
    vertices.find_or_create_attribute<VariableAttribute>("integer", -1)->set_value(0, 7);
    vertices.find_or_create_attribute<VariableAttribute>("index", NO_ID)
        ->set_value(9, 4u);
    vertices.find_or_create_attribute<VariableAttribute>("flag", false)
        ->set_value(8, true);
    vertices
        .find_or_create_attribute<VariableAttribute>("direction", Vector<3>{{0, 0, 1}})
        ->set_value(1, Vector<3>{{1, 2, 3}});
    vertices.find_or_create_attribute<VariableAttribute>("uv", Point<2>{})
        ->set_value(1, Point<2>{{1, 2}});
    vertices.find_or_create_attribute<VariableAttribute>("frame", Frame<3>{})
        ->set_value(5, Frame<3>{}.rescale(2));
    // A string attribute, left at its default, is expected to be dropped on writing.
    vertices.find_or_create_attribute<VariableAttribute>("label", std::string{"x"});
    solid->polyhedron_attribute_manager()
        .find_or_create_attribute<VariableAttribute>("block", 0u)
        ->set_value(2, 5u);

    // The solid is read back through the SolidMesh<3> base class; the type name check in
    // expect_same_vertices shows the concrete class is restored.
    const auto read = round_trip<SolidMesh<3>>(*solid);
    expect_same_vertices(*solid, *read);
    ASSERT_EQ(read->nb_polyhedra(), 3u);
    for (index_t p = 0; p < 3; ++p) {
        EXPECT_EQ(read->polyhedron_type(p), solid->polyhedron_type(p));
        EXPECT_TRUE(std::ranges::equal(read->polyhedron_vertices(p),
                                       solid->polyhedron_vertices(p)));
        for (local_index_t f = 0; f < solid->nb_polyhedron_facets(p); ++f) {
            EXPECT_EQ(read->polyhedron_adjacent({p, f}),
                      solid->polyhedron_adjacent({p, f}));
        }
    }
    // Vertex 5 is a corner of the hexahedron, the pyramid and the tetrahedron, so all three links
    // must survive.
    EXPECT_EQ(read->polyhedra_around_vertex(5), solid->polyhedra_around_vertex(5));
    const auto& read_vertices = read->vertex_attribute_manager();
    expect_same_attribute<double>(vertices, read_vertices, "real");
    expect_same_attribute<float>(vertices, read_vertices, "single");
    expect_same_attribute<int>(vertices, read_vertices, "integer");
    expect_same_attribute<index_t>(vertices, read_vertices, "index");
    expect_same_attribute<bool>(vertices, read_vertices, "flag");
    expect_same_attribute<Vector<3>>(vertices, read_vertices, "direction");
    expect_same_attribute<Point<2>>(vertices, read_vertices, "uv");
    expect_same_attribute<Frame<3>>(vertices, read_vertices, "frame");
    expect_same_attribute<index_t>(solid->polyhedron_attribute_manager(),
                                   read->polyhedron_attribute_manager(), "block");
    // Values of other types are not stored.
    EXPECT_FALSE(read_vertices.attribute_exists("label"));

    // The same path reads a tetrahedral solid straight into its concrete class.
    const auto tetrahedra = round_trip<TetrahedralSolid<3>>(*test::two_tetrahedra());
    EXPECT_EQ(tetrahedra->nb_polyhedra(), 2u);
}

TEST(MeshFileTest, SurfaceCurveAndPointSetRoundTrip) {
    auto surface = test::quadrangle_and_triangle();
    // The fixture has no adjacency, so it is computed before writing.
    PolygonalSurfaceBuilder<3>::create(*surface)->compute_polygon_adjacencies();
    surface->polygon_attribute_manager()
        .find_or_create_attribute<VariableAttribute>("kept", true)
        ->set_value(0, false);
    const auto read_surface = round_trip<SurfaceMesh<3>>(*surface);
    expect_same_vertices(*surface, *read_surface);
    ASSERT_EQ(read_surface->nb_polygons(), 2u);
    EXPECT_TRUE(std::ranges::equal(read_surface->polygon_vertices(0),
                                   surface->polygon_vertices(0)));
    // Edge 2 of triangle (1, 4, 2) runs from 2 to 1, the side it shares with the quadrangle,
    // polygon 0.
    EXPECT_EQ(read_surface->polygon_adjacent({1, 2}), 0u);
    // Edge 0 of the triangle, from 1 to 4, lies on the border and so has no adjacent polygon.
    EXPECT_FALSE(read_surface->polygon_adjacent({1, 0}));
    expect_same_attribute<bool>(surface->polygon_attribute_manager(),
                                read_surface->polygon_attribute_manager(), "kept");

    auto curve = EdgedCurve<3>::create();
    auto curve_builder = EdgedCurveBuilder<3>::create(*curve);
    // Vertex v lies at (v, 1, 0).
    for (index_t v = 0; v < 3; ++v) curve_builder->create_point(test::point(v, 1, 0));
    // Edge 0 is given as (2, 1), so the read-back check shows that vertex order is kept as given.
    curve_builder->create_edge(2, 1);
    curve_builder->create_edge(0, 1);
    curve->edge_attribute_manager()
        .find_or_create_attribute<VariableAttribute>("id", 0)
        ->set_value(1, 9);
    const auto read_curve = round_trip<EdgedCurve<3>>(*curve);
    expect_same_vertices(*curve, *read_curve);
    ASSERT_EQ(read_curve->nb_edges(), 2u);
    EXPECT_EQ(read_curve->edge_vertices(0), (std::array<index_t, 2>{2, 1}));
    expect_same_attribute<int>(curve->edge_attribute_manager(),
                               read_curve->edge_attribute_manager(), "id");

    auto points = PointSet<3>::create();
    PointSetBuilder<3>::create(*points)->create_point(test::point(1, 2, 3));
    expect_same_vertices(*points, *round_trip<PointSet<3>>(*points));
}

// A tetrahedral solid of four vertices and one tetrahedron, written by hand.
struct HandWritten {
    // One cell type per polyhedron; the failing cases put an unknown value here.
    std::vector<std::uint8_t> types{0};
    // Corner indices of all polyhedra in one flat array, checked against the vertex count of 4.
    std::vector<index_t> vertices{0, 1, 2, 3};
    // One entry per facet; NO_ID for each facet of the lone tetrahedron.
    std::vector<index_t> adjacents{NO_ID, NO_ID, NO_ID, NO_ID};
    // Written first; on reading it picks the mesh class to create.
    std::string_view type_name{"TetrahedralSolid3D"};
};

void write_hand_written(const HandWritten& content) {
    // Fields go in the order read_mesh consumes them: class name, vertex count, the three arrays,
    // vertex attributes, then polyhedron attributes. The defaults read back as one polyhedron.
    write_file([&content](BinaryFileWriter& writer) {
        writer.write_string(content.type_name);
        // The vertex count stays 4 in every case, so the bad-index cases are judged against it.
        writer.write(std::uint64_t{4});
        writer.write_array(content.types);
        writer.write_array(content.vertices);
        writer.write_array(content.adjacents);
        // A solid with 4 vertices supplies a vertex attribute block of the matching size; the
        // polyhedron attributes are written as an empty manager.
        const auto solid = TetrahedralSolid<3>::create();
        TetrahedralSolidBuilder<3>::create(*solid)->create_vertices(4);
        write_attributes(writer, solid->vertex_attribute_manager());
        write_attributes(writer, AttributeManager{});
    });
}

std::unique_ptr<SolidMesh<3>> read_solid() {
    // No expect_end here, since only the error raised by read_mesh is checked.
    BinaryFileReader reader{file_path(), MAGIC, 1};
    return read_mesh<SolidMesh<3>>(reader);
}

TEST(MeshFileTest, InvalidContentIsAnErrorNeverACrash) {
    write_hand_written({});
    // The untouched defaults read as one polyhedron, so each failure below comes from the fields
    // its case changes.
    EXPECT_EQ(read_solid()->nb_polyhedra(), 1u);

    // Each case names what it damages, the content to write and part of the expected message. For
    // example, index 4 exceeds vertices 0 to 3, adjacent 1 exceeds the single polyhedron, and
    // three corners fall short of one tetrahedron. The last case writes a valid pyramid that a
    // tetrahedral solid cannot hold.
    const struct {
        const char* what;
        HandWritten content;
        const char* message;
    } cases[] = {
        {"vertex index", {.vertices = {0, 1, 2, 4}}, "index 4 is out of range"},
        {"adjacent index",
         {.adjacents = {1, NO_ID, NO_ID, NO_ID}},
         "index 1 is out of range"},
        {"vertex count", {.vertices = {0, 1, 2}}, "3 entries where 4 were expected"},
        {"cell type", {.types = {7}}, "unknown cell type 7"},
        {"class", {.type_name = "Nothing3D"}, "Cannot create mesh with key: Nothing3D"},
        {"kind", {.type_name = "PointSet3D"}, "another kind of mesh"},
        {"type taken",
         {.types = {1},
          .vertices = {0, 1, 2, 3, 0},
          .adjacents = {NO_ID, NO_ID, NO_ID, NO_ID, NO_ID}},
         "cannot take a pyramid"},
    };
    // Designated initializers change only the listed fields; the rest keep the valid defaults.
    for (const auto& [what, content, message] : cases) {
        write_hand_written(content);
        // HasSubstr needs only the expected part, so the message may carry more text around it.
        EXPECT_THAT(read_solid, testing::ThrowsMessage<OpenOstraException>(
                                    testing::HasSubstr(message)))
            << what;
    }
}

// The error names the byte where the offending value starts.
std::uint64_t reported_offset(const std::string& message) {
    // Reads the number after ": byte ", skipping those seven characters; stoull stops at the first
    // non-digit. Without the marker it returns 0, the start of the file.
    const auto start = message.find(": byte ");
    return start == std::string::npos ? 0 : std::stoull(message.substr(start + 7));
}

TEST(MeshFileTest, NonFiniteRealValuesAreRefusedWhereTheyAre) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        // Puts one non-finite value into an otherwise valid set of three points.
        std::function<void(PointSet<3>&)> damage;
        const char* message;
        // The bad value, searched for at the reported offset.
        double found;
    } cases[] = {
        {[&](PointSet<3>& mesh) {
             // Vertex 1 gets NaN as its y coordinate.
             PointSetBuilder<3>::create(mesh)->set_point(1, Point<3>{{0, nan, 0}});
         },
         "attribute \"points\": the value of element 1 is not finite", nan},
        {[&](PointSet<3>& mesh) {
             // Only the default value is non-finite; no element is set.
             mesh.vertex_attribute_manager().find_or_create_attribute<VariableAttribute>(
                 "weight", -inf);
         },
         "attribute \"weight\": the default value is not finite", -inf},
        {[&](PointSet<3>& mesh) {
             // Rescaling by infinity gives vertex 2 a frame with infinite components.
             mesh.vertex_attribute_manager()
                 .find_or_create_attribute<VariableAttribute>("frame", Frame<3>{})
                 ->set_value(2, Frame<3>{}.rescale(inf));
         },
         "attribute \"frame\": the value of element 2 is not finite", inf},
    };
    for (const auto& test_case : cases) {
        auto mesh = PointSet<3>::create();
        auto builder = PointSetBuilder<3>::create(*mesh);
        for (index_t v = 0; v < 3; ++v) builder->create_point(test::point(v, 1, 0));
        test_case.damage(*mesh);
        // The round trip must throw; reaching ADD_FAILURE means the value was accepted.
        try {
            round_trip<PointSet<3>>(*mesh);
            ADD_FAILURE() << test_case.message;
        } catch (const OpenOstraException& error) {
            const std::string message = error.what();
            EXPECT_THAT(message, testing::HasSubstr(test_case.message));
            // The bad number is among the first values at the reported offset.
            std::ifstream file{file_path(), std::ios::binary};
            // Opens the file the round trip wrote and moves to the offset named in the message.
            file.seekg(static_cast<std::streamoff>(reported_offset(message)));
            // Three doubles are read because the offset may mark the start of a value with several
            // components, such as a point whose NaN is its second coordinate.
            std::array<double, 3> values{};
            file.read(reinterpret_cast<char*>(values.data()), sizeof(values));
            EXPECT_TRUE(std::ranges::any_of(values, [&](double value) {
                // NaN never compares equal, even to itself, so it is matched with isnan;
                // infinities are compared directly.
                return std::isnan(test_case.found) ? std::isnan(value)
                                                   : value == test_case.found;
            })) << message;
        }
    }
}

}  // namespace
}  // namespace ostra
