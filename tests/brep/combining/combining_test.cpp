#include <gtest/gtest.h>

#include <map>

#include "analysis/mesh_quality.h"

#include "brep/combining/block_combining.h"
#include "brep/combining/brep_combining_data.h"
#include "brep/combining/combining_consistency.h"
#include "brep/combining/enclosed_hexes.h"
#include "brep/combining/surface_combining.h"
#include "brep/compute_elements.h"
#include "brep/ostra_hybrid_brep_library.h"
#include "brep/transitions/one_sided_quads.h"
#include "brep/transitions/pyramid_layer.h"
#include "platform/core/geometry/nn_search.h"
#include "platform/core/geometry/point_distance.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/mesh/solid_mesh_builder.h"
#include "platform/core/mesh/surface_mesh.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/brep_topology_check.h"
#include "platform/core/model/helpers/component_mesh_elements.h"
#include "platform/core/model/helpers/element_unique_vertices.h"
#include "platform/core/model/io/native_brep_file.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/modification/brep_cutter.h"

namespace ostra {
namespace {

using internal::BRepCombiningData;

TetrahedralBoxModelOptions lattice_box() {
    TetrahedralBoxModelOptions options;
    options.block_cells = {2, 2, 2};
    options.nb_blocks = 2;
    options.cell_size = 0.5;
    return options;
}

// The element model of a box whose cells are exactly the element hexahedra:
// the box's tetrahedra already hold every element edge and facet.
class CombiningTest : public testing::Test {
protected:
    static void SetUpTestSuite() { OstraHybridBRepLibrary::initialize(); }

    CombiningTest() : model_(create_tetrahedral_box_model(lattice_box())) {
        // The frame field refines the model it works on: it works on a copy
        // with the same components.
        save_brep(model_, "combining_box.vx_brep");
        auto refined = load_brep("combining_box.vx_brep");
        elements_ = internal::compute_elements(refined, ConstantMetric<3>{0.5});
    }

    // Element-model unique vertex to the model's unique vertex at its point.
    void map_vertices_by_position(BRepCombiningData& data) const {
        std::vector<Point<3>> points;
        for (index_t v = 0; v < data.model().nb_unique_vertices(); ++v) {
            points.push_back(point_of(data.model(), v));
        }
        const NNSearch<3> search{points};
        for (index_t v = 0; v < elements_.brep.nb_unique_vertices(); ++v) {
            const auto point = point_of(elements_.brep, v);
            const auto closest = search.closest_neighbor(point);
            ASSERT_LT(point_point_distance(points[closest], point), 1e-9);
            data.unique_vertices_mapping().map(v, closest);
        }
    }

    // Every quadrangle and hexahedron recorded, as the box's tetrahedra hold
    // them.
    void find_records(BRepCombiningData& data) const {
        map_vertices_by_position(data);
        internal::combining_surfaces(data);
        internal::combining_blocks(data);
    }

    // The records left consistent are built, and closed with pyramids.
    void build_consistent_records(BRepCombiningData& data) {
        data.clean();
        internal::drop_nonconforming_records(data);
        data.convert_to_hybrid_storage();
        internal::build_surfaces_quads(data);
        internal::build_blocks_hexes(data);
        internal::build_pyramid_layer(model_, data.builder());
    }

    static Point<3> point_of(const BRep& brep, index_t unique_vertex) {
        const auto& vertex = brep.component_mesh_vertices(unique_vertex).front();
        for (const auto& block : brep.blocks()) {
            if (block.id() == vertex.component_id.id())
                return block.mesh().point(vertex.vertex);
        }
        for (const auto& surface : brep.surfaces()) {
            if (surface.id() == vertex.component_id.id())
                return surface.mesh().point(vertex.vertex);
        }
        for (const auto& line : brep.lines()) {
            if (line.id() == vertex.component_id.id())
                return line.mesh().point(vertex.vertex);
        }
        return brep.corner(vertex.component_id.id()).mesh().point(vertex.vertex);
    }

    BRep model_;
    ExtractedElements elements_;
};

TEST_F(CombiningTest, LatticeBoxBecomesHexahedraAndQuadrangles) {
    BRepCombiningData data{model_, elements_};
    find_records(data);
    for (const auto& surface : model_.surfaces()) {
        for (index_t i = 0; i < data.nb_quads(surface); ++i) {
            EXPECT_TRUE(data.quad(surface, i).has_value()) << "quad " << i;
        }
    }
    for (const auto& block : model_.blocks()) {
        ASSERT_EQ(data.nb_hexes(block), 8u);
        for (index_t i = 0; i < 8; ++i)
            EXPECT_TRUE(data.hex(block, i).has_value()) << "hex " << i;
    }
    build_consistent_records(data);

    for (const auto& block : model_.blocks()) {
        const auto& mesh = block.mesh();
        ASSERT_EQ(mesh.nb_polyhedra(), 8u);
        for (index_t p = 0; p < 8; ++p) {
            EXPECT_EQ(mesh.polyhedron_type(p), CellType::hexahedron);
            EXPECT_NEAR(mesh.polyhedron_volume(p), 0.125, 1e-12);
        }
    }
    for (const auto& surface : model_.surfaces()) {
        for (index_t p = 0; p < surface.mesh().nb_polygons(); ++p) {
            EXPECT_EQ(surface.mesh().nb_polygon_vertices(p), 4u);
        }
    }
    EXPECT_TRUE(check_brep_topology(model_).empty());
}

TEST_F(CombiningTest, MissingHexahedronTakesItsQuadranglesAlong) {
    BRepCombiningData data{model_, elements_};
    find_records(data);
    const auto& first_block = *model_.blocks().begin();
    data.unregister_hex(first_block, 0);
    data.clean();
    internal::drop_nonconforming_records(data);
    index_t nb_quads = 0;
    for (const auto& surface : model_.surfaces()) {
        for (index_t i = 0; i < data.nb_quads(surface); ++i)
            nb_quads += data.quad(surface, i) ? 1 : 0;
    }
    // Two blocks of 2 x 2 x 2 cells: 40 boundary squares and 4 between the
    // blocks; the missing corner cell takes three boundary squares along.
    EXPECT_EQ(nb_quads, 44u - 3u);
    data.convert_to_hybrid_storage();
    internal::build_surfaces_quads(data);
    internal::build_blocks_hexes(data);
    internal::build_pyramid_layer(model_, data.builder());
    EXPECT_TRUE(check_brep_topology(model_).empty());
}

TEST_F(CombiningTest, HexahedronOnASurfaceWithoutItsQuadrangleIsNotBuilt) {
    BRepCombiningData data{model_, elements_};
    find_records(data);
    // The surface search gave up one quadrangle; nothing else is missing, so
    // no other quadrangle is dropped that could take its hexahedron along.
    const auto& surface = *model_.surfaces().begin();
    data.unregister_quad(surface, 0);
    build_consistent_records(data);

    const auto quality = mesh_quality(model_);
    EXPECT_LT(quality.nb_polyhedra[static_cast<int>(CellType::hexahedron)], 16u);
    EXPECT_EQ(quality.nb_open_facets, 0u);
    EXPECT_EQ(quality.nb_quadrangles_against_triangles, 0u);
    EXPECT_TRUE(check_brep_topology(model_).empty());
}

// Puts a flat tetrahedron between the first block's boundary and the two
// tetrahedra of one of its cells under a boundary square, which then meet
// along the square's other diagonal; returns the square's block vertices.
std::array<index_t, 4> flatten_under_boundary_square(BRep& model) {
    const auto& block = *model.blocks().begin();
    BRepBuilder builder{model};
    auto& mesh = builder.modifiable_block(block.id()).modifiable_mesh();
    const auto border_triangle = [&](index_t t, local_index_t f) {
        return !mesh.polyhedron_adjacent({t, f}).has_value();
    };
    const auto vertices_of = [&](index_t t) {
        std::array<index_t, 4> vertices;
        for (local_index_t k = 0; k < 4; ++k)
            vertices[k] = mesh.polyhedron_vertex({t, k});
        return vertices;
    };
    // Two tetrahedra of one cell share the apex and the diagonal of a
    // boundary square: the cells are split around their main diagonal.
    for (index_t t1 = 0; t1 < mesh.nb_polyhedra(); ++t1) {
        for (local_index_t f1 = 0; f1 < 4; ++f1) {
            if (!border_triangle(t1, f1)) continue;
            for (local_index_t e = 0; e < 4; ++e) {
                if (e == f1) continue;
                const auto t2 = mesh.polyhedron_adjacent({t1, e});
                if (!t2) continue;
                auto v1 = vertices_of(t1);
                auto v2 = vertices_of(*t2);
                const auto apex = v1[f1];
                const auto other = v1[e];  // b: on the square, off the diagonal
                local_index_t f2 = 4;
                for (local_index_t k = 0; k < 4; ++k) {
                    if (v2[k] == apex) f2 = k;
                }
                if (f2 == 4 || !border_triangle(*t2, f2)) continue;
                index_t opposite = NO_ID;  // d
                for (const auto v : v2) {
                    if (std::find(v1.begin(), v1.end(), v) == v1.end()) opposite = v;
                }
                std::array<index_t, 2> diagonal;
                index_t n = 0;
                for (const auto v : v1) {
                    if (v != apex && v != other) diagonal[n++] = v;
                }
                // t1 = (a, b, c, x) -> (a, b, d, x); t2 = (a, c, d, x) ->
                // (b, c, d, x): each swaps a corner for one on the same side
                // of the facet they keep, so both stay positive.
                const auto flat = v1;
                std::replace(v1.begin(), v1.end(), diagonal[1], opposite);
                std::replace(v2.begin(), v2.end(), diagonal[0], other);
                auto flat_vertices = flat;
                std::replace(flat_vertices.begin(), flat_vertices.end(), apex, opposite);
                auto mesh_builder = SolidMeshBuilder<3>::create(mesh);
                std::vector<bool> to_delete(mesh.nb_polyhedra(), false);
                to_delete[t1] = to_delete[*t2] = true;
                mesh_builder->create_polyhedron(
                    CellType::tetrahedron, std::vector<index_t>(v1.begin(), v1.end()));
                mesh_builder->create_polyhedron(
                    CellType::tetrahedron, std::vector<index_t>(v2.begin(), v2.end()));
                mesh_builder->create_polyhedron(
                    CellType::tetrahedron,
                    std::vector<index_t>(flat_vertices.begin(), flat_vertices.end()));
                to_delete.resize(mesh.nb_polyhedra(), false);
                mesh_builder->delete_polyhedra(to_delete);
                mesh_builder->compute_polyhedron_adjacencies();
                return {diagonal[0], other, diagonal[1], opposite};
            }
        }
    }
    ADD_FAILURE() << "no boundary square";
    return {};
}

TEST_F(CombiningTest, HexahedronOnASurfaceAcrossAFlatTetrahedronNeedsItsQuadrangle) {
    BRepCombiningData data{model_, elements_};
    find_records(data);
    // A flat tetrahedron comes between a hexahedron's facet and the surface,
    // whose triangles now run along the facet's other diagonal, and the
    // surface search gave up that square.
    const auto& block = *model_.blocks().begin();
    const auto square = flatten_under_boundary_square(model_);
    const auto on_square = [&](index_t vertex) {
        return std::find(square.begin(), square.end(), vertex) != square.end();
    };
    for (index_t i = 0; i < data.nb_hexes(block); ++i) {
        auto hex = *data.hex(block, i);
        for (local_index_t f = 0; f < 6; ++f) {
            if (std::all_of(internal::HEX_FACET_CORNERS[f].begin(),
                            internal::HEX_FACET_CORNERS[f].end(),
                            [&](auto k) { return on_square(hex.vertices[k]); })) {
                hex.diagonals[f] = 1 - hex.diagonals[f];
                data.register_hex(block, i, hex);
            }
        }
    }
    index_t nb_unregistered = 0;
    for (const auto& surface : model_.surfaces()) {
        for (index_t i = 0; i < data.nb_quads(surface); ++i) {
            const auto& quad = data.quad(surface, i);
            if (!quad) continue;
            const auto on_block_square = [&](index_t v) {
                const auto unique = model_.unique_vertex({surface.component_id(), v});
                const auto in_block = model_.component_mesh_vertices(unique, block.id());
                return !in_block.empty() && on_square(in_block.front());
            };
            if (!std::all_of(quad->vertices.begin(), quad->vertices.end(),
                             on_block_square))
                continue;
            data.unregister_quad(surface, i);
            ++nb_unregistered;
        }
    }
    ASSERT_EQ(nb_unregistered, 1u);
    build_consistent_records(data);

    // The hexahedron goes with its quadrangle; the flat tetrahedron stays
    // for the sliver removal that follows in the combining phase.
    const auto quality = mesh_quality(model_);
    EXPECT_LT(quality.nb_polyhedra[static_cast<int>(CellType::hexahedron)], 16u);
    EXPECT_EQ(quality.nb_open_facets, 0u);
    EXPECT_EQ(quality.nb_quadrangles_against_triangles, 0u);
}

// The slot of a hexahedron of `block` with a facet on the surface between
// the blocks, whose quadrangle has a polyhedron on either side.
std::optional<index_t> hex_on_inner_surface(const BRepCombiningData& data,
                                            const Block3D& block) {
    const auto& model = data.model();
    for (index_t i = 0; i < data.nb_hexes(block); ++i) {
        const auto& hex = data.hex(block, i);
        for (local_index_t f = 0; hex && f < 6; ++f) {
            std::array<index_t, 3> triangle;
            for (int k = 0; k < 3; ++k) {
                triangle[k] = model.unique_vertex(
                    {block.component_id(),
                     hex->vertices[internal::HEX_FACET_CORNERS[f][k]]});
            }
            const auto polygons = component_mesh_polygons(model, triangle);
            if (!polygons.surface_polygons.empty() && polygons.block_facets.size() == 2)
                return i;
        }
    }
    return std::nullopt;
}

// Unregisters one hexahedron of the first block against the surface between
// the blocks, then cleans the records and converts the storage for the
// consistency step.
void unregister_an_inner_surface_hex(BRepCombiningData& data) {
    const auto& first_block = *data.model().blocks().begin();
    const auto missing = hex_on_inner_surface(data, first_block);
    ASSERT_TRUE(missing);
    data.unregister_hex(first_block, *missing);
    data.clean();
    data.convert_to_hybrid_storage();
}

TEST_F(CombiningTest, HexahedronMissingAcrossAnInnerQuadrangleLeavesAPyramid) {
    BRepCombiningData data{model_, elements_};
    find_records(data);
    ASSERT_NO_FATAL_FAILURE(unregister_an_inner_surface_hex(data));
    const auto& first_block = *model_.blocks().begin();
    const auto closings = internal::drop_nonconforming_records(
        data, {}, {.one_sided_pyramid_quality = 0.2});
    ASSERT_EQ(closings.size(), 1u);
    EXPECT_EQ(closings.front().block, first_block.id());
    internal::close_quads(model_, data.builder(), closings);
    internal::build_surfaces_quads(data);
    internal::build_blocks_hexes(data);
    internal::build_pyramid_layer(model_, data.builder());

    // The other block keeps all its hexahedra, against the pyramid.
    const auto& second_block = *std::next(model_.blocks().begin());
    const auto& mesh = second_block.mesh();
    ASSERT_EQ(mesh.nb_polyhedra(), 8u);
    for (index_t p = 0; p < 8; ++p)
        EXPECT_EQ(mesh.polyhedron_type(p), CellType::hexahedron);
    const auto quality = mesh_quality(model_);
    EXPECT_GE(quality.nb_polyhedra[static_cast<int>(CellType::pyramid)], 1u);
    EXPECT_EQ(quality.nb_inverted_polyhedra, 0u);
    EXPECT_EQ(quality.nb_open_facets, 0u);
    EXPECT_EQ(quality.nb_facets_shared_by_more_than_two, 0u);
    EXPECT_EQ(quality.nb_quadrangles_against_triangles, 0u);
    EXPECT_NEAR(quality.volume, 2., 1e-12);
    EXPECT_TRUE(check_brep_topology(model_).empty());
}

TEST_F(CombiningTest, UnclosableInnerQuadrangleGoesWithTheHexahedronAcross) {
    BRepCombiningData data{model_, elements_};
    find_records(data);
    ASSERT_NO_FATAL_FAILURE(unregister_an_inner_surface_hex(data));
    const auto& second_block = *std::next(model_.blocks().begin());
    // No pyramid reaches a scaled Jacobian above 1.
    const auto closings = internal::drop_nonconforming_records(
        data, {}, {.one_sided_pyramid_quality = 1.5});
    EXPECT_TRUE(closings.empty());
    index_t nb_hexes = 0;
    for (index_t i = 0; i < data.nb_hexes(second_block); ++i)
        nb_hexes += data.hex(second_block, i) ? 1 : 0;
    EXPECT_EQ(nb_hexes, 7u);
}

// Splits a side of an element quadrangle that shares its inner triangle with
// the side before it, so that clearing the side again (collapsing the new
// vertex) replaces the triangle the side before was found in. Returns the
// quadrangle's index.
std::optional<index_t> split_second_side_of_a_triangle(
    BRepCombiningData& data, const Surface3D& surface,
    const ExtractedElements& elements) {
    const auto& element_surface = elements.brep.surface(
        elements.component_mapping.mapping("Surface").in_to_out(surface.id()));
    const auto& mesh = surface.mesh();
    for (index_t i = 0; i < element_surface.mesh().nb_polygons(); ++i) {
        const auto corners = polygon_unique_vertices(elements.brep, element_surface, i);
        std::array<index_t, 4> v;
        for (int k = 0; k < 4; ++k) {
            v[k] = data.model()
                       .component_mesh_vertices(
                           data.unique_vertices_mapping().in_to_out(corners[k]),
                           surface.id())
                       .front();
        }
        for (int j = 1; j < 4; ++j) {
            const auto side = mesh.polygon_edge_from_vertices({v[j], v[(j + 1) % 4]});
            if (!side || mesh.is_edge_on_border(*side) ||
                mesh.polygon_vertex(
                    {side->polygon,
                     static_cast<local_index_t>((side->edge_id + 2) % 3)}) != v[j - 1]) {
                continue;
            }
            const auto middle = (mesh.point(v[j]) + mesh.point(v[(j + 1) % 4])) / 2.;
            data.modifier().split_edge(surface, *side, middle);
            return i;
        }
    }
    return std::nullopt;
}

TEST_F(CombiningTest, SidesAreTakenFromTheMeshAsItEndsUp) {
    BRepCombiningData data{model_, elements_};
    map_vertices_by_position(data);
    const auto& surface = *model_.surfaces().begin();
    const auto split = split_second_side_of_a_triangle(data, surface, elements_);
    ASSERT_TRUE(split);
    internal::combining_surfaces(data, {.collapse_inner_vertices = true});
    const auto& quad = data.quad(surface, *split);
    ASSERT_TRUE(quad);
    const auto& mesh = surface.mesh();
    ASSERT_EQ(quad->polygons.size(), 2u);
    for (const auto polygon : quad->polygons)
        EXPECT_TRUE(mesh.is_polygon_active(polygon));
    for (int j = 0; j < 4; ++j) {
        EXPECT_TRUE(mesh.is_polygon_active(quad->edges[j].polygon)) << "side " << j;
        EXPECT_EQ(mesh.polygon_vertex(PolygonVertex{quad->edges[j]}), quad->vertices[j]);
    }
}

TEST_F(CombiningTest, CleanDropsAQuadThatLostATriangle) {
    BRepCombiningData data{model_, elements_};
    map_vertices_by_position(data);
    internal::combining_surfaces(data);
    const auto& surface = *model_.surfaces().begin();
    ASSERT_GE(data.nb_quads(surface), 2u);
    const auto& quad = *data.quad(surface, 0);
    const auto triangle = quad.polygons.front();
    const auto other = *data.quad(surface, 1);
    data.modifier().split_triangle(surface, triangle,
                                   surface.mesh().polygon_barycenter(triangle));
    data.clean();
    EXPECT_FALSE(data.quad(surface, 0).has_value());
    ASSERT_TRUE(data.quad(surface, 1).has_value());
    EXPECT_EQ(data.quad(surface, 1)->vertices, other.vertices);
    EXPECT_THROW(data.quad(surface, data.nb_quads(surface)), std::out_of_range);
}

// The first element hexahedron of the model's first block: its corners as
// element-model unique vertices and as vertices of the block mesh.
struct FirstHex {
    PolyhedronUniqueVertices element_corners;
    std::array<index_t, 8> corners;
};
FirstHex first_hex(BRepCombiningData& data, const ExtractedElements& elements) {
    const auto& model = data.model();
    const auto& block = *model.blocks().begin();
    const auto& element_block = elements.brep.block(
        elements.component_mapping.mapping("Block").in_to_out(block.id()));
    FirstHex hex{polyhedron_unique_vertices(elements.brep, element_block, 0), {}};
    for (int k = 0; k < 8; ++k) {
        hex.corners[k] =
            model
                .component_mesh_vertices(
                    data.unique_vertices_mapping().in_to_out(hex.element_corners[k]),
                    block.id())
                .front();
    }
    return hex;
}

// Splits, in the model's first block, the edge standing for an element edge
// inside the block at its middle: the segment then meets a vertex, which no
// flip can take away.
void split_an_inner_element_edge(BRepCombiningData& data,
                                 const ExtractedElements& elements) {
    const auto& block = *data.model().blocks().begin();
    const auto hex = first_hex(data, elements);
    for (const auto& [a, b] : HEXAHEDRON_DESCRIPTOR.edge_vertices) {
        if (!detail::surface_component_mesh_edges(
                 elements.brep, {hex.element_corners[a], hex.element_corners[b]})
                 .empty()) {
            continue;
        }
        const auto p = hex.corners[a];
        const auto q = hex.corners[b];
        const auto edge = block.mesh().polyhedron_facet_edge_from_vertices({p, q});
        ASSERT_TRUE(edge);
        data.modifier().split_edge(block, *edge,
                                   (block.mesh().point(p) + block.mesh().point(q)) / 2.);
        return;
    }
    FAIL() << "no inner element edge";
}

// Splits, in the model's first block, a triangle of an element facet inside
// the block at its barycentre: a vertex then lies inside the triangle.
void split_an_inner_element_facet(BRepCombiningData& data,
                                  const ExtractedElements& elements) {
    const auto& block = *data.model().blocks().begin();
    const auto& mesh = block.mesh();
    const auto hex = first_hex(data, elements);
    for (const auto& facet : HEXAHEDRON_DESCRIPTOR.facet_vertices) {
        std::array<index_t, 4> element_facet;
        std::array<index_t, 4> f;
        for (int k = 0; k < 4; ++k) {
            element_facet[k] = hex.element_corners[facet[k]];
            f[k] = hex.corners[facet[k]];
        }
        if (!detail::surface_component_mesh_polygons(elements.brep, element_facet)
                 .empty())
            continue;
        for (const auto& triangle :
             {std::array{f[0], f[1], f[2]}, std::array{f[0], f[1], f[3]}}) {
            const auto found = mesh.polyhedra_from_facet_vertices(
                {triangle[0], triangle[1], triangle[2]});
            if (found.empty()) continue;
            data.modifier().split_facet(
                block, found.front(),
                (mesh.point(triangle[0]) + mesh.point(triangle[1]) +
                 mesh.point(triangle[2])) /
                    3.);
            return;
        }
    }
    FAIL() << "no inner element facet";
}

TEST_F(CombiningTest, VerticesInTheWayAreCollapsedAwayWhenAllowed) {
    using Split = void (*)(BRepCombiningData&, const ExtractedElements&);
    struct Case {
        Split split;
        internal::BlockCombiningOptions options;
        index_t nb_found;
    };
    // Without collapses the four hexahedra around the split edge, or the two
    // on the split facet, are lost.
    const std::vector<Case> cases{
        {split_an_inner_element_edge, {}, 4},
        {split_an_inner_element_edge, {.nb_blocking_collapses = 1}, 8},
        {split_an_inner_element_facet, {}, 6},
        {split_an_inner_element_facet, {.nb_blocking_collapses = 1}, 8}};
    for (const auto& [split, options, nb_found] : cases) {
        auto model = load_brep("combining_box.vx_brep");
        BRepCombiningData data{model, elements_};
        map_vertices_by_position(data);
        split(data, elements_);
        internal::combining_surfaces(data);
        internal::combining_blocks(data, options);
        const auto& block = *model.blocks().begin();
        index_t found = 0;
        for (index_t i = 0; i < data.nb_hexes(block); ++i) {
            const auto& hex = data.hex(block, i);
            found +=
                hex && internal::hex_boundary(block.mesh(), *hex).is_closed() ? 1 : 0;
        }
        EXPECT_EQ(found, nb_found) << options.nb_blocking_collapses << " collapses";
    }
}

TEST_F(CombiningTest, SearchMadeAgainKeepsWholeHexahedraAndFindsTheOthers) {
    auto model = load_brep("combining_box.vx_brep");
    BRepCombiningData data{model, elements_};
    map_vertices_by_position(data);
    split_an_inner_element_edge(data, elements_);
    internal::combining_surfaces(data);
    // The first search, without collapses, misses the four hexahedra around
    // the split edge; the second, with them, finds those and leaves the
    // others as the first recorded them.
    internal::combining_blocks(data, {});
    const auto& block = *model.blocks().begin();
    std::vector<std::optional<BRepCombiningData::Hex>> first_whole;
    for (index_t i = 0; i < data.nb_hexes(block); ++i) {
        const auto& hex = data.hex(block, i);
        const bool whole = hex && internal::hex_boundary(block.mesh(), *hex).is_closed();
        first_whole.push_back(whole ? hex : std::nullopt);
    }
    internal::combining_blocks(data,
                               {.nb_blocking_collapses = 1, .keep_whole_hexes = true});
    index_t nb_whole = 0;
    for (index_t i = 0; i < data.nb_hexes(block); ++i) {
        const auto& hex = data.hex(block, i);
        ASSERT_TRUE(hex.has_value()) << "hex " << i;
        nb_whole += internal::hex_boundary(block.mesh(), *hex).is_closed() ? 1 : 0;
        if (!first_whole[i]) continue;
        EXPECT_EQ(hex->vertices, first_whole[i]->vertices) << "hex " << i;
        EXPECT_EQ(hex->diagonals, first_whole[i]->diagonals) << "hex " << i;
    }
    EXPECT_EQ(nb_whole, 8u);
}

TEST_F(CombiningTest, MissedHexahedraTheirNeighboursEncloseAreBuiltOverTheirTetrahedra) {
    // A vertex inside the facet between two hexahedra: no flip makes the
    // facet, so both are missed, yet their neighbours' facets enclose the
    // two together. Alone, neither is enclosed.
    const std::vector<std::pair<index_t, index_t>> max_group_and_built{{1, 0}, {2, 2}};
    for (const auto& [max_group_size, nb_built] : max_group_and_built) {
        auto model = load_brep("combining_box.vx_brep");
        BRepCombiningData data{model, elements_};
        map_vertices_by_position(data);
        split_an_inner_element_facet(data, elements_);
        internal::combining_surfaces(data);
        internal::combining_blocks(data);
        data.clean();
        internal::drop_nonconforming_records(data);
        data.convert_to_hybrid_storage();
        internal::build_surfaces_quads(data);
        internal::build_blocks_hexes(data);
        EXPECT_EQ(internal::build_enclosed_hexes(data, max_group_size, 0.5), nb_built);
        internal::build_pyramid_layer(model, data.builder());

        // Recovered, the box is all hexahedra, and no pyramid splits one.
        const auto quality = mesh_quality(model);
        EXPECT_EQ(quality.nb_polyhedra[static_cast<int>(CellType::hexahedron)] == 16u,
                  nb_built == 2u)
            << "groups of " << max_group_size;
        EXPECT_EQ(quality.nb_inverted_polyhedra, 0u);
        EXPECT_EQ(quality.nb_open_facets, 0u);
        EXPECT_EQ(quality.nb_quadrangles_against_triangles, 0u);
        EXPECT_NEAR(quality.volume, 2., 1e-12);
    }
}

TEST(HexesCoveringOverlaps, OneHexahedronOverlappingSeveralGoesAlone) {
    // Later is worse: the pairwise choice would keep 0 and drop 1, 2 and 3.
    const auto later = [](std::size_t a, std::size_t b) { return a > b; };
    const std::vector<std::pair<std::size_t, std::size_t>> star{{1, 0}, {2, 0}, {3, 0}};
    EXPECT_EQ(internal::hexes_covering_overlaps(5, star, later),
              (std::vector<bool>{true, false, false, false, false}));
    // A chain 0-1-2-3: two must go, one of each pair; equals go worse first.
    const std::vector<std::pair<std::size_t, std::size_t>> chain{{1, 0}, {2, 1}, {3, 2}};
    const auto dropped = internal::hexes_covering_overlaps(4, chain, later);
    EXPECT_EQ(std::count(dropped.begin(), dropped.end(), true), 2);
    for (const auto& [a, b] : chain) EXPECT_TRUE(dropped[a] || dropped[b]);
    EXPECT_EQ(internal::hexes_covering_overlaps(3, {}, later),
              (std::vector<bool>{false, false, false}));
}

}  // namespace
}  // namespace ostra
