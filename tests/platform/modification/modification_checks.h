/*
 * Helpers shared by the modification tests identify elements across blocks, surfaces and lines by
 * sorted lists of their unique vertex indices. The counting functions map each such key to the
 * number of active elements containing it, with activity taken from the modifier.
 * expect_active_model_conforming uses these counts to require adjacency exactly where two active
 * elements share a facet or edge. It also requires every active boundary or internal feature
 * element to appear among the active elements of the component it bounds or lies in. active_volume
 * sums the volumes of active tetrahedra.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/core/model/brep.h"
#include "platform/core/model/helpers/element_unique_vertices.h"
#include "platform/modification/brep_geometric_modifier.h"

// Checks shared by the modification tests.
namespace ostra::test {

using Key = std::vector<index_t>;

// Sorting makes a key independent of vertex order and of which component's local numbering the
// vertices came from.
inline Key sorted(Key key) {
    std::sort(key.begin(), key.end());
    return key;
}

inline Key edge_key(const BRep& model, const Line3D& line, index_t edge) {
    const auto vertices = line.mesh().edge_vertices(edge);
    return sorted({model.unique_vertex({line.component_id(), vertices[0]}),
                   model.unique_vertex({line.component_id(), vertices[1]})});
}

inline Key polygon_key(const BRep& model, const Surface3D& surface, index_t polygon) {
    const auto vertices = polygon_unique_vertices(model, surface, polygon);
    return sorted({vertices.begin(), vertices.end()});
}

inline Key polyhedron_key(const BRep& model, const Block3D& block, index_t polyhedron) {
    const auto vertices = polyhedron_unique_vertices(model, block, polyhedron);
    return sorted({vertices.begin(), vertices.end()});
}

// Sorted unique-vertex keys of the active facets (or polygon edges) of a
// component, each with the number of active elements that have it.
inline std::map<Key, index_t> active_block_facets(const BRep& model, const Block3D& block,
                                                  const BRepGeometricModifier& modifier) {
    std::map<Key, index_t> facets;
    const auto& mesh = block.mesh();
    for (index_t t = 0; t < mesh.nb_polyhedra(); ++t) {
        if (!modifier.is_tetrahedron_active(block, t)) continue;
        // An interior facet between two active tetrahedra counts 2; a facet on the outside of the
        // active set counts 1.
        for (local_index_t f = 0; f < 4; ++f) {
            const auto facet = polygon_unique_vertices(model, block, {t, f});
            ++facets[sorted({facet.begin(), facet.end()})];
        }
    }
    return facets;
}

inline std::map<Key, index_t> active_block_edges(const BRep& model, const Block3D& block,
                                                 const BRepGeometricModifier& modifier) {
    std::map<Key, index_t> edges;
    const auto& mesh = block.mesh();
    for (index_t t = 0; t < mesh.nb_polyhedra(); ++t) {
        if (!modifier.is_tetrahedron_active(block, t)) continue;
        // An edge is counted once per active tetrahedron containing it, so these counts are used
        // only for presence, not for adjacency.
        for (const auto& edge : mesh.polyhedron_edges_vertices(t)) {
            ++edges[sorted({model.unique_vertex({block.component_id(), edge[0]}),
                            model.unique_vertex({block.component_id(), edge[1]})})];
        }
    }
    return edges;
}

inline std::map<Key, index_t> active_surface_edges(
    const BRep& model, const Surface3D& surface, const BRepGeometricModifier& modifier) {
    std::map<Key, index_t> edges;
    for (index_t p = 0; p < surface.mesh().nb_polygons(); ++p) {
        if (!modifier.is_polygon_active(surface, p)) continue;
        const auto vertices = polygon_unique_vertices(model, surface, p);
        // Polygons are read as triangles: edge e joins vertices e and e+1 modulo 3, so edge 2
        // joins vertices 2 and 0.
        for (std::size_t e = 0; e < 3; ++e) {
            ++edges[sorted({vertices[e], vertices[(e + 1) % 3]})];
        }
    }
    return edges;
}

// Conformity of the active elements: every surface polygon is a facet of
// each block it bounds or lies in, every line edge an edge of each surface
// and block it bounds or lies in; adjacencies link exactly the active
// elements sharing a facet (or edge); no active tetrahedron is inverted.
inline void expect_active_model_conforming(const BRep& model,
                                           const BRepGeometricModifier& modifier) {
    for (const auto& block : model.blocks()) {
        const auto facets = active_block_facets(model, block, modifier);
        const auto& mesh = block.mesh();
        for (index_t t = 0; t < mesh.nb_polyhedra(); ++t) {
            if (!modifier.is_tetrahedron_active(block, t)) continue;
            // Strictly positive volume rejects inverted and flat tetrahedra.
            EXPECT_GT(mesh.polyhedron_volume(t), 0.);
            for (local_index_t f = 0; f < 4; ++f) {
                const auto facet = polygon_unique_vertices(model, block, {t, f});
                // at cannot miss here, since the map was built from the same active tetrahedra and
                // facets.
                const auto shared = facets.at(sorted({facet.begin(), facet.end()}));
                const auto adjacent = mesh.polyhedron_adjacent({t, f});
                // A neighbor must exist exactly when two active tetrahedra share the facet; the
                // assertion is fatal, so a mismatch stops the scan before the neighbor is used.
                ASSERT_EQ(adjacent.has_value(), shared == 2) << "tetrahedron " << t;
                if (!adjacent) continue;
                EXPECT_TRUE(modifier.is_tetrahedron_active(block, *adjacent));
                // Adjacency must be mutual: crossing back over the neighbor's matching facet leads
                // to t.
                EXPECT_EQ(
                    mesh.polyhedron_adjacent(*mesh.polyhedron_adjacent_facet({t, f})), t);
            }
        }
        for (const auto& surface : model.boundaries(block)) {
            for (index_t p = 0; p < surface.mesh().nb_polygons(); ++p) {
                if (!modifier.is_polygon_active(surface, p)) continue;
                // The map holds each key once, so count is 1 when the polygon matches some active
                // facet and 0 otherwise.
                EXPECT_EQ(facets.count(polygon_key(model, surface, p)), 1u);
            }
        }
        const auto edges = active_block_edges(model, block, modifier);
        for (const auto& line : model.internal_lines(block)) {
            for (index_t e = 0; e < line.mesh().nb_edges(); ++e) {
                if (!modifier.is_edge_active(line, e)) continue;
                // Each active internal line edge must be an edge of some active tetrahedron of the
                // block.
                EXPECT_EQ(edges.count(edge_key(model, line, e)), 1u);
            }
        }
    }
    for (const auto& surface : model.surfaces()) {
        const auto edges = active_surface_edges(model, surface, modifier);
        const auto& mesh = surface.mesh();
        for (index_t p = 0; p < mesh.nb_polygons(); ++p) {
            if (!modifier.is_polygon_active(surface, p)) continue;
            // Strictly positive area rejects flat triangles.
            EXPECT_GT(mesh.polygon_area(p), 0.);
            for (local_index_t e = 0; e < 3; ++e) {
                const auto vertices = polygon_unique_vertices(model, surface, p);
                const auto shared =
                    edges.at(sorted({vertices[e], vertices[(e + 1) % 3]}));
                const auto adjacent = mesh.polygon_adjacent({p, e});
                // Same rule as for tetrahedra: a neighbor exists exactly when two active triangles
                // share the edge.
                ASSERT_EQ(adjacent.has_value(), shared == 2) << "polygon " << p;
                if (adjacent) {
                    EXPECT_TRUE(modifier.is_polygon_active(surface, *adjacent));
                }
            }
        }
        for (const auto& line : model.boundaries(surface)) {
            for (index_t e = 0; e < line.mesh().nb_edges(); ++e) {
                if (!modifier.is_edge_active(line, e)) continue;
                // Each active edge of a boundary line must be an edge of some active triangle of
                // the surface.
                EXPECT_EQ(edges.count(edge_key(model, line, e)), 1u);
            }
        }
    }
}

inline double active_volume(const BRep& model, const BRepGeometricModifier& modifier) {
    double volume = 0;
    for (const auto& block : model.blocks()) {
        for (index_t t = 0; t < block.mesh().nb_polyhedra(); ++t) {
            // Activity comes from the modifier, as in the conformity checks.
            if (modifier.is_tetrahedron_active(block, t))
                volume += block.mesh().polyhedron_volume(t);
        }
    }
    return volume;
}

}  // namespace ostra::test
