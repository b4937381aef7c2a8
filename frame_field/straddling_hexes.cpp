#include "frame_field/straddling_hexes.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <utility>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "frame_field/block_boundary.h"
#include "platform/core/basic/index_loop.h"
#include "platform/core/geometry/point_distance.h"
#include "platform/core/mesh/cell_descriptor.h"

namespace ostra::detail {
namespace {

using VertexPair = std::pair<index_t, index_t>;

VertexPair sorted_pair(index_t first, index_t second) {
    return {std::min(first, second), std::max(first, second)};
}

// The edges of an element model's surface polygons, by unique vertices.
absl::flat_hash_set<VertexPair> surface_edges(const BRep& model) {
    absl::flat_hash_set<VertexPair> edges;
    for (const auto& surface : model.surfaces()) {
        const auto& mesh = surface.mesh();
        for (index_t p = 0; p < mesh.nb_polygons(); ++p) {
            const auto vertices = mesh.polygon_vertices(p);
            for (std::size_t k = 0; k < vertices.size(); ++k) {
                edges.insert(sorted_pair(
                    model.unique_vertex({surface.component_id(), vertices[k]}),
                    model.unique_vertex(
                        {surface.component_id(), vertices[(k + 1) % vertices.size()]})));
            }
        }
    }
    return edges;
}

// A hexahedron corner: its point, unique vertex, the surfaces it lies on, and
// a solid tetrahedron holding it (or the last one met on the way to it when
// it lies outside).
struct Corner {
    Point<3> point;
    index_t unique;
    ComponentMeshVertices surfaces;
    index_t tetrahedron;
};

// Whether three corners of the facet or more lie on one surface: the facet
// then runs along it (its edges and diagonals are chords of the surface),
// whereas a facet across a hole has only two corners on each side.
bool runs_along_surface(const std::array<Corner, 8>& corners,
                        const std::array<local_index_t, 4>& facet) {
    for (const auto k : facet) {
        for (const auto& surface : corners[k].surfaces) {
            const auto on_it =
                std::count_if(facet.begin(), facet.end(), [&](local_index_t j) {
                    const auto& others = corners[j].surfaces;
                    return std::find_if(
                               others.begin(), others.end(), [&](const auto& other) {
                                   return other.component_id == surface.component_id;
                               }) != others.end();
                });
            if (on_it >= 3) return true;
        }
    }
    return false;
}

// Where a walk along a segment through the solid's tetrahedra ended: the
// tetrahedron, and the segment parameter where it left the solid (1 when it
// did not).
struct WalkEnd {
    index_t tetrahedron;
    double exit;
};

constexpr std::array<std::array<local_index_t, 2>, 4> body_diagonals{
    {{0, 6}, {1, 7}, {2, 4}, {3, 5}}};
// A walk longer than this has met a degenerate configuration; it is taken as
// staying inside rather than letting numerical noise remove a hexahedron.
constexpr index_t max_walk_steps = 10000;
// Points judged along the stretch of a segment that lies outside.
constexpr int nb_outside_samples = 8;

}  // namespace

class StraddlingHexes::Impl {
public:
    Impl(const FrameField& field, double max_departure_share)
        : field_(field), share_(max_departure_share) {
        // The solid holds each block's tetrahedra in order, block after block.
        index_t offset = 0;
        for (const auto& block : field.brep().blocks()) {
            first_tetrahedron_.emplace(block.id(), offset);
            offset += block.mesh().nb_polyhedra();
        }
    }

    std::vector<bool> find(const ExtractedElements& elements, const uuid& input_block) {
        const auto& element_id =
            elements.component_mapping.mapping("Block").in_to_out(input_block);
        const auto& block = elements.brep.block(element_id);
        const auto& mesh = block.mesh();
        const auto& hosts = elements.block_host_mappings.at(element_id);
        const index_t offset = first_tetrahedron_.at(input_block);
        const auto surfaces = surface_edges(elements.brep);
        // Judges the hexahedra flagged in `candidates` (all when empty), with
        // one byte per hexahedron: the loop's chunks write their own slots.
        const auto judge = [&](const std::vector<char>& candidates,
                               const BlockBoundary* boundary) {
            std::vector<char> result(mesh.nb_polyhedra(), 0);
            for_each_index(mesh.nb_polyhedra(), [&](index_t hexahedron) {
                if (!candidates.empty() && candidates[hexahedron] == 0) return;
                std::array<Corner, 8> corners;
                for (local_index_t k = 0; k < 8; ++k) {
                    const auto vertex = mesh.polyhedron_vertex({hexahedron, k});
                    if (!hosts.has_mapping_input(vertex)) return;
                    const auto& point = mesh.point(vertex);
                    const auto unique =
                        elements.brep.unique_vertex({block.component_id(), vertex});
                    corners[k] = {
                        point, unique,
                        elements.brep.component_mesh_vertices(unique,
                                                              ComponentType::surface()),
                        locate(offset + hosts.in_to_out(vertex).front(), point)};
                }
                result[hexahedron] = leaves_solid(corners, surfaces, boundary);
            });
            return result;
        };
        // Most hexahedra have no segment leaving the solid at all (none has
        // in a convex solid): the boundary, which measures how deep the
        // others leave, is gathered when one does, and only they are judged
        // again.
        const auto leaving = judge({}, nullptr);
        if (std::find(leaving.begin(), leaving.end(), 1) == leaving.end())
            return std::vector<bool>(mesh.nb_polyhedra(), false);
        if (!boundary_) boundary_.emplace(field_, BoundaryFacets::of_solid);
        const auto straddling = judge(leaving, &*boundary_);
        return {straddling.begin(), straddling.end()};
    }

private:
    // The edges of the surfaces' polygons are chords of the surfaces, which
    // the remesh lays on them; any other edge must lie in the solid. So must
    // the diagonals of a facet, unless it runs along a surface, where the
    // remesh lays its triangles.
    bool leaves_solid(const std::array<Corner, 8>& corners,
                      const absl::flat_hash_set<VertexPair>& surfaces,
                      const BlockBoundary* boundary) const {
        const auto leaves = [&](local_index_t a, local_index_t b) {
            return departure(corners[a], corners[b], boundary) >
                   share_ * point_point_distance(corners[a].point, corners[b].point);
        };
        for (const auto& [a, b] : HEXAHEDRON_DESCRIPTOR.edge_vertices) {
            if (!surfaces.contains(sorted_pair(corners[a].unique, corners[b].unique)) &&
                leaves(a, b))
                return true;
        }
        for (const auto& facet : HEXAHEDRON_DESCRIPTOR.facet_vertices) {
            if (!runs_along_surface(corners, facet) &&
                (leaves(facet[0], facet[2]) || leaves(facet[1], facet[3])))
                return true;
        }
        return std::any_of(
            body_diagonals.begin(), body_diagonals.end(),
            [&](const auto& diagonal) { return leaves(diagonal[0], diagonal[1]); });
    }

    // How deep the segment between two corners leaves the solid (0 when a
    // walk from one end reaches the other; infinite, when it leaves, without
    // a boundary to measure).
    double departure(const Corner& first, const Corner& second,
                     const BlockBoundary* boundary) const {
        const auto forward = walk(first.tetrahedron, first.point, second.point);
        if (forward.exit >= 1.) return 0.;
        // The walk from the other end covers the segment back to `end`; an
        // end on the boundary is reached just past its facet.
        const auto backward = walk(second.tetrahedron, second.point, first.point);
        const double end = 1. - backward.exit;
        if (end <= forward.exit) return 0.;
        if (!boundary) return std::numeric_limits<double>::infinity();
        double deepest = 0.;
        for (int k = 1; k < nb_outside_samples; ++k) {
            const double s = forward.exit + (end - forward.exit) * k / nb_outside_samples;
            deepest = std::max(
                deepest, boundary->distance(first.point * (1. - s) + second.point * s));
        }
        return deepest;
    }

    index_t locate(index_t host, const Point<3>& point) const {
        const auto simplex = field_.solid().tetrahedron(host);
        const auto& vertices = simplex.vertices();
        const auto centroid =
            (vertices[0] + vertices[1] + vertices[2] + vertices[3]) / 4.;
        return walk(host, centroid, point).tetrahedron;
    }

    // Follows the segment from `from` (in `tetrahedron`) to `to` across the
    // facets it leaves each tetrahedron through, until a tetrahedron holds
    // `to` or the facet has no neighbour.
    WalkEnd walk(index_t tetrahedron, const Point<3>& from, const Point<3>& to) const {
        double reached = 0.;
        local_index_t entry = NO_LID;
        for (index_t step = 0; step < max_walk_steps; ++step) {
            const auto simplex = field_.solid().tetrahedron(tetrahedron);
            const auto& vertices = simplex.vertices();
            // Facet f is opposite vertex f: the segment crosses it where the
            // weight of vertex f falls to zero (never for a facet that a flat
            // tetrahedron has in the plane of its fourth vertex).
            local_index_t exit_facet = NO_LID;
            double exit = 1.;
            for (local_index_t f = 0; f < 4; ++f) {
                if (f == entry) continue;
                const auto& base = vertices[(f + 1) % 4];
                const auto normal = Vector<3>{base, vertices[(f + 2) % 4]}.cross(
                    Vector<3>{base, vertices[(f + 3) % 4]});
                const double height = normal.dot(Vector<3>{base, vertices[f]});
                if (height == 0.) continue;
                const double at_from = normal.dot(Vector<3>{base, from}) / height;
                const double drop = at_from - normal.dot(Vector<3>{base, to}) / height;
                if (drop <= 0.) continue;
                if (at_from / drop < exit) {
                    exit = at_from / drop;
                    exit_facet = f;
                }
            }
            if (exit_facet == NO_LID) return {tetrahedron, 1.};
            reached = std::max(reached, exit);
            const auto across =
                field_.solid().polyhedron_adjacent_facet({tetrahedron, exit_facet});
            if (!across) return {tetrahedron, reached};
            tetrahedron = across->polyhedron;
            entry = across->facet_id;
        }
        return {tetrahedron, 1.};
    }

    const FrameField& field_;
    double share_;
    std::optional<BlockBoundary> boundary_;
    absl::flat_hash_map<uuid, index_t> first_tetrahedron_;
};

StraddlingHexes::StraddlingHexes(const FrameField& field, double max_departure_share)
    : impl_(std::make_unique<Impl>(field, max_departure_share)) {}

StraddlingHexes::~StraddlingHexes() = default;

std::vector<bool> StraddlingHexes::find(const ExtractedElements& elements,
                                        const uuid& input_block) {
    return impl_->find(elements, input_block);
}

}  // namespace ostra::detail
