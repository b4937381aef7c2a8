/*
 * Turns pairs of block-border triangles into surface quadrangles. border_surface_quad maps each
 * triangle's block vertices to unique vertices, requires both to be single polygons of one surface
 * and single facets of one block, and finds their shared edge to list the four corners in the
 * triangles' turning order. build_border_surface_quads first creates every quadrangle over its
 * triangles while flagging those triangles per surface, and deletes the flagged triangles only
 * afterwards. Until that deletion, the triangle indices held by later quadrangles still name the
 * same polygons.
 */
#include "brep/combining/border_surface_quad.h"

#include <absl/container/flat_hash_map.h>

#include "brep/combining/quad_over_triangles.h"
#include "brep/ostra_hybrid_brep_exception.h"
#include "platform/core/mesh/mesh_factory.h"
#include "platform/core/mesh/surface_mesh.h"
#include "platform/core/model/helpers/component_mesh_elements.h"

namespace ostra::internal {
namespace {

// The edge of `triangles` running from `from` to `to`.
PolygonEdge triangle_edge(const SurfaceMesh<3>& mesh, const std::array<index_t, 2>& triangles,
                          index_t from, index_t to) {
    // Both triangles are searched because each holds two of the quadrangle's sides; the edge must
    // run from `from` to `to` in the triangle's own direction.
    for (const auto triangle : triangles) {
        for (local_index_t e = 0; e < 3; ++e) {
            const auto ends = mesh.polygon_edge_vertices({triangle, e});
            if (ends[0] == from && ends[1] == to) return {triangle, e};
        }
    }
    // Reached when no triangle has this side in this direction, for instance when the corners do
    // not turn as the triangles do.
    throw OstraHybridBRepException(1, "[build_border_surface_quads] No triangle edge");
}

}  // namespace

void build_border_surface_quads(const BRep& model, BRepBuilder& builder,
                                const std::vector<SurfaceQuad>& quads) {
    absl::flat_hash_map<uuid, std::vector<bool>> to_delete;
    for (const auto& quad : quads) {
        auto& mesh = dynamic_cast<SurfaceMesh<3>&>(
            builder.modifiable_surface(quad.surface).modifiable_mesh());
        std::array<PolygonEdge, 4> edges;
        for (local_index_t j = 0; j < 4; ++j) {
            edges[j] = triangle_edge(mesh, quad.triangles, quad.vertices[j],
                                     quad.vertices[(j + 1) % 4]);
        }
        create_quad_over_triangles(mesh, *create_builder(mesh), quad.vertices, edges);
        auto& flags = to_delete[quad.surface];
        // The mesh has just gained the new quadrangle, so the flags are grown to the new polygon
        // count with false: new quadrangles are never flagged.
        flags.resize(mesh.nb_polygons(), false);
        for (const auto triangle : quad.triangles) flags[triangle] = true;
    }
    for (const auto& surface : model.surfaces()) {
        const auto flags = to_delete.find(surface.id());
        if (flags == to_delete.end()) continue;
        auto& mesh = builder.modifiable_surface(surface.id()).modifiable_mesh();
        // Brings the flags to the mesh's polygon count so that every polygon of the surface has
        // one when it is handed to delete_polygons.
        flags->second.resize(dynamic_cast<SurfaceMesh<3>&>(mesh).nb_polygons(), false);
        create_builder(dynamic_cast<SurfaceMesh<3>&>(mesh))->delete_polygons(flags->second);
    }
}

std::optional<SurfaceQuad> border_surface_quad(const BRep& model, const Block3D& block,
                                               const std::array<index_t, 3>& first,
                                               const std::array<index_t, 3>& second) {
    std::array<std::pair<uuid, index_t>, 2> found;
    for (int t = 0; t < 2; ++t) {
        std::array<index_t, 3> unique_vertices;
        for (int k = 0; k < 3; ++k) {
            unique_vertices[k] =
                model.unique_vertex({block.component_id(), (t == 0 ? first : second)[k]});
            // A vertex with no unique vertex cannot lie on a surface, so the pair is no border
            // quadrangle.
            if (unique_vertices[k] == NO_ID) return std::nullopt;
        }
        const auto polygons = component_mesh_polygons(model, unique_vertices);
        // Exactly one surface and one block: a triangle on a surface shared by two blocks, or on
        // several surfaces, is rejected.
        if (polygons.surface_polygons.size() != 1 || polygons.block_facets.size() != 1)
            return std::nullopt;
        const auto& [surface, triangles] = *polygons.surface_polygons.begin();
        if (triangles.size() != 1 || polygons.block_facets.begin()->second.size() != 1)
            return std::nullopt;
        found[t] = {surface, triangles.front()};
    }
    if (found[0].first != found[1].first) return std::nullopt;
    const auto& mesh = model.surface(found[0].first).mesh();
    const std::array<index_t, 2> triangles{found[0].second, found[1].second};
    const auto one = mesh.polygon_vertices(triangles[0]);
    const auto other = mesh.polygon_vertices(triangles[1]);
    // Example: one = (a, b, c), other = (b, a, d); at k = 0, from = a and to = b, j = 0 matches,
    // giving corners {a, d, b, c}.
    for (local_index_t k = 0; k < 3; ++k) {
        const auto from = one[k];
        const auto to = one[(k + 1) % 3];
        // The other triangle runs the shared edge the other way, its third
        // vertex after `to`.
        for (local_index_t j = 0; j < 3; ++j) {
            if (other[j] == to && other[(j + 1) % 3] == from)
                return SurfaceQuad{.surface = found[0].first,
                                   .triangles = triangles,
                                   .vertices = {from, other[(j + 2) % 3], to, one[(k + 2) % 3]}};
        }
    }
    // The triangles share no edge run in opposite directions.
    return std::nullopt;
}

}  // namespace ostra::internal
