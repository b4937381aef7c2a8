#include "brep/combining/enclosed_hexes.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>
#include <absl/types/span.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

#include "brep/combining/border_surface_quad.h"
#include "brep/combining/hexes_over_tetrahedra.h"
#include "platform/core/basic/logger.h"
#include "platform/core/geometry/corner_jacobian.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/geometry/owner_tetrahedron.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/model/helpers/component_mesh_elements.h"
#include "platform/core/model/helpers/element_unique_vertices.h"
#include "platform/modification/tetrahedral_flips.h"

namespace ostra::internal {
namespace {

using Corners = std::array<index_t, 8>;
using SortedQuad = std::array<index_t, 4>;
using SortedTriangle = std::array<index_t, 3>;

template <std::size_t N>
std::array<index_t, N> sorted(std::array<index_t, N> vertices) {
    std::sort(vertices.begin(), vertices.end());
    return vertices;
}

// The missed element hexahedra of one block, as block mesh corners, and
// what may lie inside them.
class EnclosedHexes {
public:
    EnclosedHexes(BRepCombiningData& data, const Block3D& block)
        : model_(data.model()),
          block_(block),
          mesh_(dynamic_cast<HybridSolid<3>&>(
              data.builder().modifiable_block(block.id()).modifiable_mesh())),
          mapping_(data.unique_vertices_mapping()) {
        const auto& elements = data.elements();
        const auto& element_block = elements.brep.block(
            elements.component_mapping.mapping("Block").in_to_out(block.id()));
        for (index_t p = 0; p < element_block.mesh().nb_polyhedra(); ++p) {
            if (auto corners = block_corners(
                    polyhedron_unique_vertices(elements.brep, element_block, p));
                corners && !is_built(*corners)) {
                missed_.push_back(*corners);
            }
        }
    }

    // Builds the groups that can be, adding the surface quadrangles their
    // facets make to `quads`; returns the number of hexahedra built.
    index_t build(index_t max_group_size, double min_scaled_jacobian,
                  std::vector<SurfaceQuad>& quads) {
        std::vector<bool> to_delete(mesh_.nb_polyhedra(), false);
        std::vector<Corners> built;
        for (const auto& group : groups()) {
            if (group.size() > max_group_size ||
                !std::all_of(group.begin(), group.end(), [&](index_t h) {
                    return is_good_enough(missed_[h], min_scaled_jacobian);
                })) {
                continue;
            }
            const auto enclosed = enclosed_tetrahedra(group);
            if (!enclosed || std::any_of(enclosed->tetrahedra.begin(),
                                         enclosed->tetrahedra.end(),
                                         [&](index_t p) { return to_delete[p]; })) {
                continue;
            }
            for (const auto p : enclosed->tetrahedra) to_delete[p] = true;
            quads.insert(quads.end(), enclosed->quads.begin(), enclosed->quads.end());
            for (const auto h : group) built.push_back(missed_[h]);
        }
        if (built.empty()) return 0;
        return create_hexes_over_tetrahedra(mesh_, std::move(to_delete), built);
    }

private:
    // The block mesh vertices of the element hexahedron's corners; none
    // when a corner has no image, or not exactly one in this block.
    std::optional<Corners> block_corners(const PolyhedronUniqueVertices& element) const {
        Corners corners;
        for (int k = 0; k < 8; ++k) {
            if (!mapping_.has_mapping_input(element[k])) return std::nullopt;
            const auto vertices =
                model_.component_mesh_vertices(mapping_.in_to_out(element[k]), block_.id());
            if (vertices.size() != 1) return std::nullopt;
            corners[k] = vertices.front();
        }
        return corners;
    }

    bool is_built(const Corners& corners) const {
        const auto key = sorted(corners);
        for (const auto& around : mesh_.polyhedra_around_vertex(corners[0])) {
            const auto vertices = mesh_.polyhedron_vertices(around.polyhedron);
            if (vertices.size() != 8) continue;
            Corners polyhedron;
            std::copy(vertices.begin(), vertices.end(), polyhedron.begin());
            if (sorted(polyhedron) == key) return true;
        }
        return false;
    }

    // The missed hexahedra in groups sharing facets, each in index order,
    // the groups by their first hexahedron.
    std::vector<std::vector<index_t>> groups() const {
        std::vector<index_t> parent(missed_.size());
        std::iota(parent.begin(), parent.end(), 0);
        const auto root = [&parent](index_t h) {
            while (parent[h] != h) h = parent[h] = parent[parent[h]];
            return h;
        };
        absl::flat_hash_map<SortedQuad, index_t> facet_owner;
        for (index_t h = 0; h < missed_.size(); ++h) {
            for (local_index_t f = 0; f < 6; ++f) {
                const auto [found, inserted] =
                    facet_owner.emplace(sorted(hex_facet_corners(missed_[h], f)), h);
                if (!inserted) parent[std::max(root(h), root(found->second))] =
                    std::min(root(h), root(found->second));
            }
        }
        std::vector<std::vector<index_t>> groups;
        std::vector<index_t> group_of(missed_.size(), NO_ID);
        for (index_t h = 0; h < missed_.size(); ++h) {
            const auto r = root(h);
            if (group_of[r] == NO_ID) {
                group_of[r] = static_cast<index_t>(groups.size());
                groups.emplace_back();
            }
            groups[group_of[r]].push_back(h);
        }
        return groups;
    }

    bool is_on_boundary(index_t vertex) const {
        const auto unique_vertex = model_.unique_vertex({block_.component_id(), vertex});
        return unique_vertex == NO_ID ||
               model_.has_component_mesh_vertices(unique_vertex, ComponentType::surface()) ||
               model_.has_component_mesh_vertices(unique_vertex, ComponentType::line());
    }

    absl::InlinedVector<index_t, 4> unique_vertices(absl::Span<const index_t> vertices) const {
        absl::InlinedVector<index_t, 4> result;
        for (const auto v : vertices)
            result.push_back(model_.unique_vertex({block_.component_id(), v}));
        return result;
    }

    // Whether the four vertices are exactly one surface polygon.
    bool is_surface_quad(const SortedQuad& facet) const {
        const auto polygons =
            detail::surface_component_mesh_polygons(model_, unique_vertices(facet));
        return polygons.size() == 1 && polygons.begin()->second.size() == 1;
    }

    bool is_on_surface(const SortedTriangle& triangle) const {
        return std::all_of(triangle.begin(), triangle.end(),
                           [&](index_t v) { return is_on_boundary(v); }) &&
               !detail::surface_component_mesh_polygons(model_, unique_vertices(triangle))
                    .empty();
    }

    // A vertex no element corner stands for, inside the block.
    bool is_free(index_t vertex) const {
        return !is_on_boundary(vertex) &&
               !mapping_.has_mapping_output(
                   model_.unique_vertex({block_.component_id(), vertex}));
    }

    struct Enclosed {
        // Sorted.
        std::vector<index_t> tetrahedra;
        // Those the outer facets on the block's border make of two triangles.
        std::vector<SurfaceQuad> quads;
    };

    // The tetrahedra filling the group, when its outer facets enclose them:
    // flooded from those inside its hexahedra without crossing a triangle
    // of an outer facet, meeting no other polyhedron, no block border and no
    // vertex but the group's corners and free ones, and filling its volume.
    // An outer facet on the model's surfaces must be a quadrangle there, or
    // two triangles of a surface bounding the block that become one.
    std::optional<Enclosed> enclosed_tetrahedra(const std::vector<index_t>& group) const {
        // Per facet, its corners as they turn and how many of the group's
        // hexahedra have it.
        absl::flat_hash_map<SortedQuad, std::pair<std::array<index_t, 4>, int>> facets;
        absl::flat_hash_set<index_t> corners;
        for (const auto h : group) {
            corners.insert(missed_[h].begin(), missed_[h].end());
            for (local_index_t f = 0; f < 6; ++f) {
                const auto facet = hex_facet_corners(missed_[h], f);
                auto& [turning, count] = facets[sorted(facet)];
                turning = facet;
                ++count;
            }
        }
        Enclosed enclosed;
        // Per triangle of an outer facet (on either diagonal), whether the
        // facet is a surface quadrangle, which the block border may hold.
        absl::flat_hash_map<SortedTriangle, bool> outer;
        // In facet order, for the same surface quadrangles on any thread.
        std::vector<SortedQuad> outer_facets;
        for (const auto& [facet, turning_count] : facets) {
            if (turning_count.second == 1) outer_facets.push_back(facet);
        }
        std::sort(outer_facets.begin(), outer_facets.end());
        for (const auto& facet : outer_facets) {
            const bool on_surface = std::all_of(facet.begin(), facet.end(), [&](index_t v) {
                return is_on_boundary(v);
            });
            if (on_surface && !is_surface_quad(facet)) {
                auto quad = triangles_quad(facets.at(facet).first);
                if (!quad) return std::nullopt;
                enclosed.quads.push_back(*quad);
            }
            for (int skipped = 0; skipped < 4; ++skipped) {
                SortedTriangle triangle;
                for (int k = 0, t = 0; k < 4; ++k) {
                    if (k != skipped) triangle[t++] = facet[k];
                }
                outer.emplace(triangle, on_surface);
            }
        }
        const auto is_outer_flat = [&](index_t p) {
            const auto v = mesh_.polyhedron_vertices(p);
            if (v.size() != 4) return false;
            return facets.contains(sorted(SortedQuad{v[0], v[1], v[2], v[3]}));
        };
        std::vector<index_t> stack;
        for (const auto h : group) {
            for (const auto& around : mesh_.polyhedra_around_vertex(missed_[h][0])) {
                if (is_inside(missed_[h], around.polyhedron)) stack.push_back(around.polyhedron);
            }
        }
        absl::flat_hash_set<index_t> visited;
        std::vector<index_t> inside;
        const auto max_size = 200 * group.size();
        while (!stack.empty()) {
            const auto p = stack.back();
            stack.pop_back();
            if (!visited.insert(p).second) continue;
            inside.push_back(p);
            if (inside.size() > max_size) return std::nullopt;
            const auto vertices = mesh_.polyhedron_vertices(p);
            if (vertices.size() != 4) return std::nullopt;
            for (const auto v : vertices) {
                if (!corners.contains(v) && !is_free(v)) return std::nullopt;
            }
            for (local_index_t f = 0; f < 4; ++f) {
                const auto facet_vertices = mesh_.polyhedron_facet_vertices({p, f});
                const auto adjacent = mesh_.polyhedron_adjacent({p, f});
                const auto triangle = sorted(SortedTriangle{
                    facet_vertices[0], facet_vertices[1], facet_vertices[2]});
                const auto found = outer.find(triangle);
                if (found == outer.end()) {
                    // A surface inside the group would be lost.
                    if (!adjacent || is_on_surface(triangle)) return std::nullopt;
                    stack.push_back(*adjacent);
                    continue;
                }
                if (!found->second && is_on_surface(triangle)) return std::nullopt;
                // A flat tetrahedron on an outer facet goes with the group:
                // left, it would lie between two cells.
                if (adjacent && is_outer_flat(*adjacent) && visited.insert(*adjacent).second)
                    inside.push_back(*adjacent);
            }
        }
        if (inside.empty()) return std::nullopt;
        double volume = 0;
        for (const auto p : inside) volume += tetrahedron(p).volume();
        double group_volume = 0;
        for (const auto h : group) group_volume += hex_volume(missed_[h]);
        if (std::fabs(volume - group_volume) > 1e-3 * group_volume) return std::nullopt;
        std::sort(inside.begin(), inside.end());
        enclosed.tetrahedra = std::move(inside);
        return enclosed;
    }

    // The quadrangle a facet's two triangles on the block's border make, on
    // either diagonal, when that diagonal is on no line.
    std::optional<SurfaceQuad> triangles_quad(const std::array<index_t, 4>& facet) const {
        for (std::uint8_t pattern = 0; pattern < 2; ++pattern) {
            const auto triangle = [&](int t) {
                const auto& local = FACET_PATTERN_TRIANGLES[pattern][t];
                return std::array{facet[local[0]], facet[local[1]], facet[local[2]]};
            };
            const auto diagonal = unique_vertices(std::array{facet[pattern], facet[pattern + 2]});
            if (detail::is_line_edge(model_, {diagonal[0], diagonal[1]})) continue;
            if (auto quad = border_surface_quad(model_, block_, triangle(0), triangle(1)))
                return quad;
        }
        return std::nullopt;
    }

    OwnerTetrahedron tetrahedron(index_t p) const {
        const auto v = mesh_.polyhedron_vertices(p);
        return {mesh_.point(v[0]), mesh_.point(v[1]), mesh_.point(v[2]), mesh_.point(v[3])};
    }

    Point<3> centre(const Corners& corners) const {
        Point<3> centre;
        for (const auto v : corners) centre += mesh_.point(v) / 8.;
        return centre;
    }

    // From its facets on the first diagonal, as cones from its centre.
    double hex_volume(const Corners& corners) const {
        const auto apex = centre(corners);
        double volume = 0;
        for (local_index_t f = 0; f < 6; ++f) {
            const auto c = hex_facet_corners(corners, f);
            for (const auto& [a, b] : {std::pair{1, 2}, std::pair{2, 3}}) {
                volume += OwnerTetrahedron{apex, mesh_.point(c[0]), mesh_.point(c[a]),
                                              mesh_.point(c[b])}
                              .volume();
            }
        }
        return volume;
    }

    // Whether the tetrahedron's centre lies on the hexahedron's side of the
    // four triangles of each of its facets.
    bool is_inside(const Corners& corners, index_t p) const {
        const auto vertices = mesh_.polyhedron_vertices(p);
        if (vertices.size() != 4) return false;
        Point<3> point;
        for (const auto v : vertices) point += mesh_.point(v) / 4.;
        const auto hex_centre = centre(corners);
        for (local_index_t f = 0; f < 6; ++f) {
            const auto c = hex_facet_corners(corners, f);
            for (int skipped = 0; skipped < 4; ++skipped) {
                const auto& a = mesh_.point(c[(skipped + 1) % 4]);
                const auto& b = mesh_.point(c[(skipped + 2) % 4]);
                const auto& d = mesh_.point(c[(skipped + 3) % 4]);
                if (orient3d(a, b, d, point) != orient3d(a, b, d, hex_centre)) return false;
            }
        }
        return true;
    }

    bool is_good_enough(const Corners& corners, double min_scaled_jacobian) const {
        std::array<Point<3>, 8> points;
        for (int k = 0; k < 8; ++k) points[k] = mesh_.point(corners[k]);
        const auto quality = smallest_corner_jacobian(absl::MakeConstSpan(points),
                                                      HEXAHEDRON_CORNER_TETRAHEDRA);
        return quality && *quality >= min_scaled_jacobian;
    }

    const BRep& model_;
    const Block3D& block_;
    HybridSolid<3>& mesh_;
    const BijectiveMapping<index_t, index_t>& mapping_;
    std::vector<Corners> missed_;
};

}  // namespace

index_t build_enclosed_hexes(BRepCombiningData& data, index_t max_group_size,
                             double min_scaled_jacobian) {
    index_t nb_built = 0;
    std::vector<SurfaceQuad> quads;
    for (const auto& block : data.model().blocks()) {
        nb_built +=
            EnclosedHexes{data, block}.build(max_group_size, min_scaled_jacobian, quads);
    }
    build_border_surface_quads(data.model(), data.builder(), quads);
    Logger::debug("[Combining] ", nb_built,
                  " missed element hexahedra built over the tetrahedra their "
                  "neighbours enclose");
    return nb_built;
}

}  // namespace ostra::internal
