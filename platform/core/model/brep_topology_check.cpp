/*
 * Checks a meshed BRep against the rules in the header and returns one message per failed rule and
 * component pair. `check_brep_topology` builds a TopologyCheck holding the model, the options and
 * a growing problem list. `run` goes through the component meshes by type, then the unique
 * vertices, then block closure, surface-in-block and line-in-surface incidence. Each rule counts
 * offending elements in parallel with `count_where` and appends at most one message. The options
 * switch off the emptiness, closure and full-incidence rules for models covering part of another.
 */
#include "platform/core/model/brep_topology_check.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

#include <absl/container/flat_hash_set.h>
#include <absl/strings/str_cat.h>

#include "platform/core/basic/parallel.h"
#include "platform/core/mesh/edged_curve.h"
#include "platform/core/mesh/point_set.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/mesh/surface_mesh.h"
#include "platform/core/mesh/vertex_keys.h"
#include "platform/core/model/helpers/element_unique_vertices.h"

namespace ostra {
namespace {

// How many of 0 to n - 1 satisfy the predicate, counted in parallel (the
// checks are independent reads).
template <typename Predicate>
index_t count_where(index_t n, const Predicate& predicate) {
    // Ranges of 4096 indices are summed and the partial counts are combined with plus in a
    // deterministic order, so the result does not depend on scheduling; predicates must only read
    // shared state.
    return ostra::parallel_deterministic_reduce(
        tbb::blocked_range<index_t>(0, n, 4096), index_t{0},
        [&](const tbb::blocked_range<index_t>& range, index_t count) {
            for (auto i = range.begin(); i < range.end(); ++i)
                count += predicate(i) ? 1 : 0;
            return count;
        },
        std::plus<>{});
}

// An unnamed component gives only its id string; one named Top gives the id followed by " (Top)".
std::string describe(const Component& component) {
    auto text = component.component_id().string();
    if (!component.name().empty()) {
        absl::StrAppend(
            &text, " (",
            absl::string_view{component.name().data(), component.name().size()}, ")");
    }
    return text;
}

class TopologyCheck {
public:
    TopologyCheck(const BRep& brep, const TopologyCheckOptions& options)
        : brep_(brep), options_(options) {}

    std::vector<std::string> run() {
        // A corner has no elements besides its vertices, so its vertex count stands in for the
        // element count.
        for (const auto& corner : brep_.corners())
            check_vertices(corner, corner.mesh().nb_vertices());
        for (const auto& line : brep_.lines())
            check_vertices(line, line.mesh().nb_edges());
        for (const auto& surface : brep_.surfaces()) {
            check_vertices(surface, surface.mesh().nb_polygons());
        }
        for (const auto& block : brep_.blocks()) {
            check_vertices(block, block.mesh().nb_polyhedra());
            check_orientation(block);
        }
        check_unique_vertices();
        // The surface key set is built only when some block will be checked for closure.
        if (brep_.nb_blocks() > 0 && !options_.allow_open_blocks) {
            const auto surface_polygons = surface_polygon_keys();
            for (const auto& block : brep_.blocks())
                check_boundary_covered(block, surface_polygons);
        }
        for (const auto& surface : brep_.surfaces()) {
            // With open surfaces allowed, a polygon only needs to be a facet of one related block.
            // Otherwise each incident and embedding block is checked on its own and may add its
            // own message.
            if (options_.allow_open_surfaces) {
                check_facets_of_any_block(surface);
                continue;
            }
            for (const auto& block : brep_.incidences(surface))
                check_facets(surface, block);
            for (const auto& block : brep_.embedding_blocks(surface))
                check_facets(surface, block);
        }
        for (const auto& line : brep_.lines()) {
            // Line edges are not checked at all when open surfaces are allowed.
            if (options_.allow_open_surfaces) break;
            for (const auto& surface : brep_.incidences(line)) check_edges(line, surface);
            for (const auto& surface : brep_.embedding_surfaces(line))
                check_edges(line, surface);
        }
        return std::move(problems_);
    }

private:
    template <typename Component>
    void check_vertices(const Component& component, index_t nb_elements) {
        const auto& mesh = component.mesh();
        // A mesh with vertices but no elements counts as empty too; in either case the binding
        // check is skipped, even when emptiness is allowed.
        if (mesh.nb_vertices() == 0 || nb_elements == 0) {
            if (!options_.allow_empty_components) {
                problems_.push_back(
                    absl::StrCat(describe(component), " has an empty mesh"));
            }
            return;
        }
        const auto unbound = count_where(mesh.nb_vertices(), [&](index_t v) {
            return brep_.unique_vertex({component.component_id(), v}) == NO_ID;
        });
        if (unbound > 0) {
            problems_.push_back(absl::StrCat(describe(component), ": ", unbound,
                                             " mesh vertices have no unique vertex"));
        }
    }

    void check_orientation(const Block3D& block) {
        const auto inverted = count_where(block.mesh().nb_polyhedra(), [&](index_t p) {
            // Written as a negation so that a NaN volume fails along with zero and negative ones.
            return !(block.mesh().polyhedron_volume(p) > 0);
        });
        if (inverted > 0) {
            problems_.push_back(absl::StrCat(describe(block), ": ", inverted,
                                             " polyhedra are inverted or flat"));
        }
    }

    void check_unique_vertices() {
        // A unique vertex with no component mesh vertex means bindings were left behind, for
        // example after elements were removed.
        const auto isolated = count_where(brep_.nb_unique_vertices(), [&](index_t u) {
            return brep_.component_mesh_vertices(u).empty();
        });
        if (isolated > 0) {
            problems_.push_back(
                absl::StrCat(isolated, " unique vertices belong to no component"));
        }
    }

    // A polygon or facet by its unique vertices, sorted; NO_ID past the last.
    using PolygonKey = std::array<index_t, 4>;

    // Polygons with more than four unique vertices give nullopt. Sorting makes a polygon listed
    // from a surface and the same facet listed from a block, in any rotation or direction, give
    // equal keys.
    static std::optional<PolygonKey> polygon_key(const PolygonUniqueVertices& vertices) {
        PolygonKey key;
        if (vertices.size() > key.size()) return std::nullopt;
        key.fill(NO_ID);
        std::copy(vertices.begin(), vertices.end(), key.begin());
        return sorted_key(key);
    }

    // Holds the polygons of every surface, so a block facet is covered by a matching polygon of
    // any surface, not only of the surfaces related to that block.
    absl::flat_hash_set<PolygonKey> surface_polygon_keys() const {
        absl::flat_hash_set<PolygonKey> keys;
        for (const auto& surface : brep_.surfaces()) {
            const auto& mesh = surface.mesh();
            for (index_t polygon = 0; polygon < mesh.nb_polygons(); ++polygon) {
                if (const auto key =
                        polygon_key(polygon_unique_vertices(brep_, surface, polygon)))
                    keys.insert(*key);
            }
        }
        return keys;
    }

    // A facet on the boundary of a block that no surface holds: the model is
    // open there (a file saved with the elements of some entities only).
    void check_boundary_covered(const Block3D& block,
                                const absl::flat_hash_set<PolygonKey>& surface_polygons) {
        const auto& mesh = block.mesh();
        const auto uncovered = count_where(mesh.nb_polyhedra(), [&](index_t polyhedron) {
            for (local_index_t f = 0; f < mesh.nb_polyhedron_facets(polyhedron); ++f) {
                // A facet with an adjacent polyhedron is interior; only free facets must lie on a
                // surface.
                if (mesh.polyhedron_adjacent({polyhedron, f})) continue;
                const auto key =
                    polygon_key(polygon_unique_vertices(brep_, block, {polyhedron, f}));
                // A facet with more than four vertices has no key and counts as uncovered. A
                // polyhedron is counted once, at its first uncovered facet.
                if (!key || !surface_polygons.contains(*key)) return true;
            }
            return false;
        });
        if (uncovered > 0) {
            problems_.push_back(
                absl::StrCat(describe(block), ": ", uncovered,
                             " polyhedra have a facet on the block's boundary "
                             "that lies on no surface: the model is "
                             "open there"));
        }
    }

    // The vertices of `other` standing for the given vertices of `component`.
    template <typename Vertices>
    std::optional<PolyhedronFacetVertices> vertices_in(const Component& component,
                                                       const Vertices& vertices,
                                                       const Component& other) const {
        // Each vertex is mapped through its unique vertex to the first vertex of that unique
        // vertex in `other`. A missing binding, or none in `other`, gives nullopt, which callers
        // count as a missing element.
        PolyhedronFacetVertices result;
        for (const auto vertex : vertices) {
            const auto unique = brep_.unique_vertex({component.component_id(), vertex});
            if (unique == NO_ID) return std::nullopt;
            const auto local = brep_.component_mesh_vertices(unique, other.id());
            if (local.empty()) return std::nullopt;
            result.push_back(local.front());
        }
        return result;
    }

    void check_facets(const Surface3D& surface, const Block3D& block) {
        const auto& mesh = surface.mesh();
        const auto missing = count_where(mesh.nb_polygons(), [&](index_t polygon) {
            return !is_facet_of(surface, polygon, block);
        });
        if (missing > 0) {
            problems_.push_back(absl::StrCat(describe(surface), ": ", missing,
                                             " polygons are not facets of ",
                                             describe(block)));
        }
    }

    bool is_facet_of(const Surface3D& surface, index_t polygon,
                     const Block3D& block) const {
        const auto vertices =
            vertices_in(surface, surface.mesh().polygon_vertices(polygon), block);
        // The vertices found in the block must also form a facet of one of its polyhedra.
        return vertices && block.mesh().polyhedron_facet_from_vertices(*vertices);
    }

    // A polygon of a partial cover may have its polyhedron on one side only.
    void check_facets_of_any_block(const Surface3D& surface) {
        // Gathering the incident and embedding blocks first lets a polygon pass on any one of
        // them; a surface with no related block gives no message.
        std::vector<const Block3D*> blocks;
        for (const auto& block : brep_.incidences(surface)) blocks.push_back(&block);
        for (const auto& block : brep_.embedding_blocks(surface))
            blocks.push_back(&block);
        if (blocks.empty()) return;
        const auto missing = count_where(surface.mesh().nb_polygons(), [&](index_t p) {
            return std::none_of(blocks.begin(), blocks.end(), [&](const Block3D* block) {
                return is_facet_of(surface, p, *block);
            });
        });
        if (missing > 0) {
            problems_.push_back(
                absl::StrCat(describe(surface), ": ", missing,
                             " polygons are facets of none of its blocks"));
        }
    }

    void check_edges(const Line3D& line, const Surface3D& surface) {
        const auto& mesh = line.mesh();
        const auto missing = count_where(mesh.nb_edges(), [&](index_t edge) {
            // The edge maps to two surface vertices and passes when some polygon of the surface
            // has an edge between them.
            const auto vertices = vertices_in(line, mesh.edge_vertices(edge), surface);
            return !vertices ||
                   surface.mesh()
                       .polygons_from_edge_vertices({(*vertices)[0], (*vertices)[1]})
                       .empty();
        });
        if (missing > 0) {
            problems_.push_back(absl::StrCat(describe(line), ": ", missing,
                                             " edges are not edges of ",
                                             describe(surface)));
        }
    }

    // These are references: the model and options must outlive the check, which lasts for one call
    // of check_brep_topology.
    const BRep& brep_;
    const TopologyCheckOptions& options_;
    // Messages in the order the checks run, moved out by `run`.
    std::vector<std::string> problems_;
};

}  // namespace

std::string describe_component(const Component& component) {
    return describe(component);
}

std::vector<std::string> check_brep_topology(const BRep& brep) {
    // Default options leave every rule on.
    return check_brep_topology(brep, TopologyCheckOptions{});
}

std::vector<std::string> check_brep_topology(const BRep& brep,
                                             const TopologyCheckOptions& options) {
    return TopologyCheck{brep, options}.run();
}

}  // namespace ostra
