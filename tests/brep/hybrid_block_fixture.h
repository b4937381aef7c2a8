/*
 * Builds a BRep around one hybrid block for tests, then adds components to it and measures its
 * mesh. build makes the block and gives its vertex v the unique vertex v. add_block, hold,
 * add_surface and add_line copy points from that block's mesh and tie each new component vertex to
 * a unique vertex, so they take the first block's vertex numbers and come after build. The
 * measuring helpers (worst tetrahedron quality, cell counts, volume, the model-wide quality
 * report) read either the first block or, for the report, the whole model_.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "analysis/mesh_quality.h"
#include "platform/core/mesh/edged_curve_builder.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/core/mesh/point_set_builder.h"
#include "platform/core/mesh/polygonal_surface_builder.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"
#include "platform/remeshing/mesh_element_quality.h"
#include "tests/brep/hexahedron_fixtures.h"

namespace ostra::test {

// A model of a block (HybridSolid3D) of the given tetrahedra (each put in
// positive order), pyramids and hexahedra (as given), its unique vertices
// numbered as its mesh vertices; more blocks, surfaces, lines and corners on
// request.
class HybridBlockTest : public testing::Test {
protected:
    // The block's vertex v becomes unique vertex v. That holds while the model has no unique
    // vertex yet, so this call comes before the other builders.
    void build(const std::vector<std::array<double, 3>>& points,
               const std::vector<std::array<index_t, 4>>& tetrahedra,
               const std::vector<std::array<index_t, 5>>& pyramids = {},
               const std::vector<std::array<index_t, 8>>& hexahedra = {}) {
        block_ = builder_.add_block(HybridSolid<3>::type_name_static());
        builder_.update_block_mesh(model_.block(block_),
                                   solid(points, tetrahedra, pyramids, hexahedra));
        const auto& block = model_.block(block_);
        builder_.create_unique_vertices(static_cast<index_t>(points.size()));
        for (index_t v = 0; v < points.size(); ++v)
            builder_.set_unique_vertex({block.component_id(), v}, v);
    }

    // Another block of tetrahedra on unique vertices: those of the model
    // and new ones at `new_points`, numbered after them.
    uuid add_block(const std::vector<std::array<double, 3>>& new_points,
                   const std::vector<std::array<index_t, 4>>& tetrahedra) {
        // The new unique vertices follow the existing ones. Numbers from first_new on stand for
        // new_points[vertex - first_new]; lower numbers are vertices of the first block, whose
        // points are copied from its mesh.
        const auto first_new =
            builder_.create_unique_vertices(static_cast<index_t>(new_points.size()));
        std::vector<index_t> uniques;
        std::vector<std::array<double, 3>> points;
        std::vector<std::array<index_t, 4>> local = tetrahedra;
        for (auto& tetrahedron : local) {
            for (auto& vertex : tetrahedron) {
                // The tetrahedra are renumbered locally in order of first appearance. With
                // first_new = 9, {0, 1, 2, 9} becomes {0, 1, 2, 3}, and uniques is [0, 1, 2, 9].
                const auto found = std::find(uniques.begin(), uniques.end(), vertex);
                if (found == uniques.end()) {
                    uniques.push_back(vertex);
                    if (vertex >= first_new) {
                        points.push_back(new_points[vertex - first_new]);
                    } else {
                        const auto& point = mesh().point(vertex);
                        points.push_back(
                            {point.value(0), point.value(1), point.value(2)});
                    }
                }
                // Searched again after the push so that a vertex seen for the first time gets the
                // index it was just given.
                vertex = static_cast<index_t>(
                    std::find(uniques.begin(), uniques.end(), vertex) - uniques.begin());
            }
        }
        const auto id = builder_.add_block(HybridSolid<3>::type_name_static());
        builder_.update_block_mesh(model_.block(id), solid(points, local, {}));
        // Local vertex v maps back to the unique vertex it came from.
        for (index_t v = 0; v < uniques.size(); ++v)
            builder_.set_unique_vertex({model_.block(id).component_id(), v}, uniques[v]);
        return id;
    }

    // Puts each vertex on a corner of its own, as on the model's border.
    void hold(const std::vector<index_t>& vertices) {
        for (const auto vertex : vertices) {
            auto point = PointSet<3>::create();
            // The corner's single point is copied from the first block's vertex, and its vertex 0
            // is tied to that unique vertex.
            PointSetBuilder<3>::create(*point)->create_point(mesh().point(vertex));
            const auto corner = builder_.add_corner();
            builder_.update_corner_mesh(model_.corner(corner), std::move(point));
            builder_.set_unique_vertex({model_.corner(corner).component_id(), 0}, vertex);
        }
    }

    // A surface of the given triangles of the first block's vertices,
    // bounding that block and the others given.
    void add_surface(const std::vector<std::array<index_t, 3>>& triangles,
                     const std::vector<uuid>& other_blocks = {}) {
        auto surface = PolygonalSurface<3>::create();
        std::vector<index_t> vertices;
        {
            auto surface_builder = PolygonalSurfaceBuilder<3>::create(*surface);
            for (const auto& triangle : triangles) {
                std::array<index_t, 3> local;
                for (std::size_t k = 0; k < 3; ++k) {
                    const auto found =
                        std::find(vertices.begin(), vertices.end(), triangle[k]);
                    // Taken before the push, so a vertex seen for the first time gets
                    // vertices.size(), which is the index of the point created next.
                    local[k] = static_cast<index_t>(found - vertices.begin());
                    if (found == vertices.end()) {
                        vertices.push_back(triangle[k]);
                        surface_builder->create_point(mesh().point(triangle[k]));
                    }
                }
                surface_builder->create_polygon(local);
            }
            // The builder's scope ends here, before the surface is moved into the model.
            surface_builder->compute_polygon_adjacencies();
        }
        const auto id = builder_.add_surface(PolygonalSurface<3>::type_name_static());
        builder_.update_surface_mesh(model_.surface(id), std::move(surface));
        const auto& component = model_.surface(id).component_id();
        // The surface always bounds the first block, and each other block only if it is listed.
        builder_.add_boundary_relation(component, model_.block(block_).component_id());
        for (const auto& other : other_blocks)
            builder_.add_boundary_relation(component, model_.block(other).component_id());
        for (index_t v = 0; v < vertices.size(); ++v)
            builder_.set_unique_vertex({component, v}, vertices[v]);
    }

    // A line along the given block vertices.
    void add_line(const std::vector<index_t>& vertices) {
        auto curve = EdgedCurve<3>::create();
        {
            auto curve_builder = EdgedCurveBuilder<3>::create(*curve);
            for (const auto vertex : vertices)
                curve_builder->create_point(mesh().point(vertex));
            // Consecutive vertices are joined. The test v + 1 < size gives no edge for one vertex
            // and no wraparound for none.
            for (index_t v = 0; v + 1 < vertices.size(); ++v)
                curve_builder->create_edge(v, v + 1);
        }
        const auto id = builder_.add_line();
        builder_.update_line_mesh(model_.line(id), std::move(curve));
        for (index_t v = 0; v < vertices.size(); ++v)
            builder_.set_unique_vertex({model_.line(id).component_id(), v}, vertices[v]);
    }

    const SolidMesh<3>& mesh() const { return model_.block(block_).mesh(); }

    double worst_tetrahedron_quality() const {
        // Starts at 1, so a block without tetrahedra reports 1.
        double worst = 1;
        for (index_t polyhedron = 0; polyhedron < mesh().nb_polyhedra(); ++polyhedron) {
            if (mesh().polyhedron_type(polyhedron) == CellType::tetrahedron)
                worst = std::min(worst, detail::tetrahedron_quality(mesh(), polyhedron));
        }
        return worst;
    }

    // Counts the first block's polyhedra of the given type.
    index_t nb_of(CellType type) const {
        index_t count = 0;
        for (index_t polyhedron = 0; polyhedron < mesh().nb_polyhedra(); ++polyhedron)
            count += mesh().polyhedron_type(polyhedron) == type ? 1 : 0;
        return count;
    }

    void expect_valid_and_conforming() const {
        // Reads the report for the whole model_, not just the first block. It expects no inverted
        // cells, no facet shared by more than two cells, and no quadrangle against triangles.
        const auto report = mesh_quality(model_);
        EXPECT_EQ(report.nb_inverted_polyhedra, 0u);
        EXPECT_EQ(report.nb_facets_shared_by_more_than_two, 0u);
        EXPECT_EQ(report.nb_quadrangles_against_triangles, 0u);
    }

    double volume() const {
        double total = 0;
        for (index_t polyhedron = 0; polyhedron < mesh().nb_polyhedra(); ++polyhedron) {
            // Each polyhedron is expected to have positive volume. The sum includes pyramids and
            // hexahedra as well as tetrahedra.
            EXPECT_GT(mesh().polyhedron_volume(polyhedron), 0);
            total += mesh().polyhedron_volume(polyhedron);
        }
        return total;
    }

    static std::unique_ptr<HybridSolid<3>> solid(
        const std::vector<std::array<double, 3>>& points,
        const std::vector<std::array<index_t, 4>>& tetrahedra,
        const std::vector<std::array<index_t, 5>>& pyramids,
        const std::vector<std::array<index_t, 8>>& hexahedra = {}) {
        auto solid = HybridSolid<3>::create();
        auto mesh_builder = HybridSolidBuilder<3>::create(*solid);
        for (const auto& xyz : points) mesh_builder->create_point(Point<3>{xyz});
        // Only the tetrahedra go through create_positive_tetrahedron; pyramids and hexahedra keep
        // the vertex order given.
        for (const auto& tetrahedron : tetrahedra)
            create_positive_tetrahedron(*solid, *mesh_builder, tetrahedron);
        for (const auto& pyramid : pyramids) mesh_builder->create_pyramid(pyramid);
        for (const auto& hexahedron : hexahedra)
            mesh_builder->create_hexahedron(hexahedron);
        // Adjacencies are computed once, after every cell exists.
        mesh_builder->compute_polyhedron_adjacencies();
        return solid;
    }

    BRep model_;
    // Declared after model_, so the model exists before the builder bound to it.
    BRepBuilder builder_{model_};
    uuid block_;
};

}  // namespace ostra::test
