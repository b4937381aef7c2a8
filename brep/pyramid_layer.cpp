/*
 * Replaces each hexahedron that has a border facet against tetrahedra with a fan of elements
 * around a new vertex at its barycentre. One pass records every border triangle of every
 * tetrahedron. A second finds, for each border facet of each hexahedron, the diagonal on which a
 * tetrahedron triangle lies. The last pass creates the fans, deletes the split hexahedra and
 * recomputes adjacencies. The BRep overload runs this block by block and gives each vertex created
 * a unique vertex of its own.
 */
#include "brep/pyramid_layer.h"

#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "brep/oriented_triangle.h"
#include "platform/core/basic/progress_logger.h"
#include "platform/core/mesh/hybrid_solid_builder.h"

namespace ostra::internal {
namespace {

using Triangle = OrientedTriangle;

// What replaces a hexahedron facet when its hexahedron is split.
enum class FacetTransition : std::uint32_t {
    // Zero, so the value-initialized array that transitions_ creates marks every facet as a
    // pyramid.
    pyramid = 0,
    // Two tetrahedra on the facet's diagonal f0-f2.
    diagonal_02 = 1,
    // Two tetrahedra on its diagonal f1-f3.
    diagonal_13 = 2
};

// The passes must run in apply()'s order: the transition search reads the triangle set the first
// pass fills, and the split reads the transitions.
class PyramidLayer {
public:
    PyramidLayer(HybridSolid<3>& solid, HybridSolidBuilder<3>& builder)
        : solid_(solid), builder_(builder) {}

    void apply() {
        collect_tetrahedron_border_triangles();
        find_hexahedron_transitions();
        split_hexahedra();
    }

private:
    bool is_of_type(index_t polyhedron, CellType type) const {
        return solid_.polyhedron_type(polyhedron) == type;
    }

    // Only border facets are collected, because a facet shared between two tetrahedra cannot face
    // a hexahedron.
    void collect_tetrahedron_border_triangles() {
        for (index_t polyhedron = 0; polyhedron < solid_.nb_polyhedra(); ++polyhedron) {
            if (!is_of_type(polyhedron, CellType::tetrahedron)) continue;
            for (local_index_t facet = 0; facet < 4; ++facet) {
                if (!solid_.is_polyhedron_facet_on_border({polyhedron, facet})) continue;
                const auto vertices =
                    solid_.polyhedron_facet_vertices({polyhedron, facet});
                // Stored rotated to start at its smallest vertex, so a lookup does not depend on
                // which vertex a triangle starts from.
                border_triangles_.insert(smallest_first(vertices));
            }
        }
    }

    // A neighbouring tetrahedron lists the facet's triangles reversed.
    bool faces_tetrahedron(const Triangle& reversed) const {
        return border_triangles_.contains(smallest_first(reversed));
    }

    void find_hexahedron_transitions() {
        for (index_t polyhedron = 0; polyhedron < solid_.nb_polyhedra(); ++polyhedron) {
            if (!is_of_type(polyhedron, CellType::hexahedron)) continue;
            for (local_index_t facet = 0; facet < 6; ++facet) {
                if (!solid_.is_polyhedron_facet_on_border({polyhedron, facet})) continue;
                const auto f = solid_.polyhedron_facet_vertices({polyhedron, facet});
                FacetTransition transition;
                // Triangle f0 f2 f1 is the facet's half f0-f1-f2 reversed. When it is found, the
                // neighbouring tetrahedra split the facet on f0-f2. For facet (4,7,9,2) the
                // lookups are {4,9,7}, then {7,2,9}. A facet with neither gets no entry.
                if (faces_tetrahedron({f[0], f[2], f[1]})) {
                    transition = FacetTransition::diagonal_02;
                } else if (faces_tetrahedron({f[1], f[3], f[2]})) {
                    transition = FacetTransition::diagonal_13;
                } else {
                    continue;
                }
                // operator[] creates the hexahedron's entry at its first facet against tetrahedra,
                // with every facet preset to pyramid. A hexahedron with no such facet never gets
                // an entry and is kept.
                auto& transitions = transitions_[polyhedron];
                transitions[facet] = transition;
            }
        }
    }

    // Adds the six facets' elements around one new point. The hexahedron itself stays until
    // split_hexahedra deletes it.
    void split_hexahedron(index_t hexahedron,
                          const std::array<FacetTransition, 6>& transitions) {
        const auto barycenter =
            builder_.create_point(solid_.polyhedron_barycenter(hexahedron));
        const auto facets = solid_.polyhedron_facets_vertices(hexahedron);
        for (local_index_t facet = 0; facet < 6; ++facet) {
            const auto& f = facets[facet];
            switch (transitions[facet]) {
                case FacetTransition::pyramid:
                    // The facet in its own order forms the base, with the barycentre as apex.
                    builder_.create_pyramid({f[0], f[1], f[2], f[3], barycenter});
                    break;
                case FacetTransition::diagonal_02:
                    // Both tetrahedra keep the facet's winding and share edge f0-f2, so their
                    // faces match the neighbour's triangles f0 f1 f2 and f0 f2 f3.
                    builder_.create_tetrahedron({f[0], f[1], f[2], barycenter});
                    builder_.create_tetrahedron({f[0], f[2], f[3], barycenter});
                    break;
                case FacetTransition::diagonal_13:
                    // Split on f1-f3, matching neighbour triangles f0 f1 f3 and f1 f2 f3.
                    builder_.create_tetrahedron({f[0], f[1], f[3], barycenter});
                    builder_.create_tetrahedron({f[1], f[2], f[3], barycenter});
                    break;
            }
        }
    }

    void split_hexahedra() {
        // Sized to the polyhedra that exist before splitting, so the hexahedron indices taken from
        // transitions_ fit.
        std::vector<bool> to_delete(solid_.nb_polyhedra(), false);
        for (const auto& [hexahedron, transitions] : transitions_) {
            to_delete[hexahedron] = true;
            split_hexahedron(hexahedron, transitions);
        }
        // The new elements extend the polyhedron count. They are padded with false so only the
        // split hexahedra are deleted.
        to_delete.resize(solid_.nb_polyhedra(), false);
        builder_.delete_polyhedra(to_delete);
        // Recomputed after the deletion so the new elements are linked to each other and to their
        // neighbours.
        builder_.compute_polyhedron_adjacencies();
    }

    HybridSolid<3>& solid_;
    HybridSolidBuilder<3>& builder_;
    // Border triangles of tetrahedra, each rotated by smallest_first.
    absl::flat_hash_set<Triangle> border_triangles_;
    // Ordered by hexahedron index so that the new vertices and elements are
    // numbered the same way on every run. Facets without an entry default to
    // a pyramid.
    std::map<index_t, std::array<FacetTransition, 6>> transitions_;
};

}  // namespace

void build_pyramid_layer(HybridSolid<3>& solid) {
    auto builder = HybridSolidBuilder<3>::create(solid);
    PyramidLayer{solid, *builder}.apply();
}

void build_pyramid_layer(const BRep& model, BRepBuilder& builder) {
    ProgressLogger progress{0, "Building block pyramids", model.nb_blocks()};
    for (const auto& block : model.blocks()) {
        auto& modifiable = builder.modifiable_block(block.id());
        // A block mesh that is not a HybridSolid throws std::bad_cast here, after the earlier
        // blocks have already been split.
        auto& solid = dynamic_cast<HybridSolid<3>&>(modifiable.modifiable_mesh());
        auto mesh_builder = HybridSolidBuilder<3>::create(solid);
        // Every vertex numbered from here on is a barycentre this pass created.
        const auto nb_vertices = solid.nb_vertices();
        PyramidLayer{solid, *mesh_builder}.apply();
        for (index_t vertex = nb_vertices; vertex < solid.nb_vertices(); ++vertex) {
            builder.set_unique_vertex({block.component_id(), vertex},
                                      builder.create_unique_vertex());
        }
        progress.increment();
    }
}

}  // namespace ostra::internal
