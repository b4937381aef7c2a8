/*
 * Removes thin boundary tetrahedra of each block by flipping the surface edge they sit on.
 * remove_boundary_caps runs one CapRemoval per block. Its apply scans the low-quality tetrahedra;
 * cap_triangles matches a tetrahedron's two border facets to two triangles of one surface, and
 * oriented names their vertices p, q, r, s. remove then deactivates the tetrahedron and swaps the
 * triangles when can_flip allows. Deactivated polyhedra and polygons stay in the meshes until the
 * end of apply, which deletes them in one pass and recomputes adjacencies.
 */
#include "brep/cap_removal.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/core/geometry/vector.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/core/mesh/polygonal_surface.h"
#include "platform/core/mesh/polygonal_surface_builder.h"
#include "platform/core/model/helpers/component_mesh_elements.h"
#include "platform/remeshing/mesh_element_quality.h"

namespace ostra::internal {
namespace {

// A cap's two border triangles (p, q, r) and (q, p, s) of one surface, in
// that surface's vertices.
struct CapTriangles {
    uuid surface;
    // These polygons and vertices index the surface's own mesh, not the block's.
    std::array<index_t, 2> polygons;
    std::array<index_t, 4> vertices;
};

// The cross product of a->b and a->c, left unnormalised: its length is twice the triangle's area
// and its direction follows the winding.
Vector<3> normal(const SurfaceMesh<3>& mesh, index_t a, index_t b, index_t c) {
    return Vector<3>{mesh.point(a), mesh.point(b)}.cross(
        Vector<3>{mesh.point(a), mesh.point(c)});
}

// Whether (p, s, r) and (s, q, r) face the way (p, q, r) and (q, p, s) do,
// and r-s is no edge of the surface yet.
bool can_flip(const SurfaceMesh<3>& mesh, const std::array<index_t, 4>& vertices) {
    const auto [p, q, r, s] = vertices;
    // An existing r-s edge in either direction would make the flip duplicate an edge, so the flip
    // is refused.
    if (mesh.polygon_edge_from_vertices({r, s}) ||
        mesh.polygon_edge_from_vertices({s, r}))
        return false;
    for (const auto& fresh : {normal(mesh, p, s, r), normal(mesh, s, q, r)}) {
        for (const auto& old : {normal(mesh, p, q, r), normal(mesh, q, p, s)}) {
            // Each new normal must lie within 90 degrees of each old one; writing !(x > 0) also
            // refuses a zero or NaN product, so a degenerate new triangle blocks the flip.
            if (!(fresh.dot(old) > 0.)) return false;
        }
    }
    return true;
}

class CapRemoval {
public:
    // dynamic_cast on a reference throws std::bad_cast if the block mesh is not a HybridSolid<3>.
    CapRemoval(const BRep& model, BRepBuilder& builder, const Block3D& block,
               double max_quality)
        : model_(model),
          builder_(builder),
          block_(block),
          solid_(dynamic_cast<HybridSolid<3>&>(
              builder.modifiable_block(block.id()).modifiable_mesh())),
          solid_builder_(HybridSolidBuilder<3>::create(solid_)),
          max_quality_(max_quality) {}

    void apply() {
        // Removal only deactivates, so indices stay valid through the loop, and a later
        // tetrahedron next to a removed one sees their shared facet as border.
        const auto nb_polyhedra = solid_.nb_polyhedra();
        for (index_t polyhedron = 0; polyhedron < nb_polyhedra; ++polyhedron) {
            if (!solid_.is_polyhedron_active(polyhedron) ||
                solid_.polyhedron_type(polyhedron) != CellType::tetrahedron ||
                detail::tetrahedron_quality(solid_, polyhedron) >= max_quality_) {
                continue;
            }
            if (const auto cap = cap_triangles(polyhedron)) remove(polyhedron, *cap);
        }
        // Every removal adds an entry to changed_surfaces_, so an empty list means no tetrahedron
        // was deactivated here.
        if (changed_surfaces_.empty()) return;
        solid_builder_->delete_polyhedra(inactive_polyhedra());
        solid_builder_->compute_polyhedron_adjacencies();
        for (const auto& surface : changed_surfaces_) delete_inactive_polygons(surface);
    }

private:
    index_t unique_vertex(index_t vertex) const {
        return model_.unique_vertex({block_.component_id(), vertex});
    }

    // The tetrahedron's two border facets and, when they are triangles of
    // one surface bounding this block only and meet on no line, those
    // triangles.
    std::optional<CapTriangles> cap_triangles(index_t tetrahedron) const {
        // A facet counts as border when it has no adjacent polyhedron; a cap needs exactly two
        // such facets.
        absl::InlinedVector<PolyhedronFacetVertices, 2> border;
        for (local_index_t f = 0; f < 4; ++f) {
            if (!solid_.polyhedron_adjacent({tetrahedron, f}))
                border.push_back(solid_.polyhedron_facet_vertices({tetrahedron, f}));
        }
        if (border.size() != 2) return std::nullopt;
        std::array<std::array<index_t, 3>, 2> uniques;
        for (std::size_t k = 0; k < 2; ++k) {
            for (std::size_t v = 0; v < 3; ++v)
                uniques[k][v] = unique_vertex(border[k][v]);
        }
        const auto first = detail::surface_component_mesh_polygons(model_, uniques[0]);
        const auto second = detail::surface_component_mesh_polygons(model_, uniques[1]);
        for (const auto& [surface_id, polygons] : first) {
            const auto other = second.find(surface_id);
            if (polygons.size() != 1 || other == second.end() ||
                other->second.size() != 1)
                continue;
            const auto& surface = model_.surface(surface_id);
            const auto incidences = model_.incidences(surface);
            // A surface that bounds more than one block is skipped, so the flip never alters
            // another block's boundary.
            if (std::distance(incidences.begin(), incidences.end()) != 1) continue;
            // The first surface that passes these checks decides: if oriented refuses it, no other
            // surface is tried.
            return oriented(surface, {polygons.front(), other->second.front()});
        }
        return std::nullopt;
    }

    // The triangles' vertices as (p, q, r) and (q, p, s); none when either
    // is not a triangle or their shared edge is on a line.
    std::optional<CapTriangles> oriented(const Surface3D& surface,
                                         const std::array<index_t, 2>& polygons) const {
        const auto& mesh = surface.mesh();
        if (mesh.nb_polygon_vertices(polygons[0]) != 3 ||
            mesh.nb_polygon_vertices(polygons[1]) != 3) {
            return std::nullopt;
        }
        const auto first = mesh.polygon_vertices(polygons[0]);
        const auto second = mesh.polygon_vertices(polygons[1]);
        // Looks for an edge p->q of the first triangle that the second runs as q->p; for (4, 7, 9)
        // and (7, 4, 2), e = 0 and k = 0 give p = 4, q = 7, r = 9, s = 2.
        for (local_index_t e = 0; e < 3; ++e) {
            const auto p = first[e];
            const auto q = first[(e + 1) % 3];
            const auto r = first[(e + 2) % 3];
            for (local_index_t k = 0; k < 3; ++k) {
                if (second[k] != q || second[(k + 1) % 3] != p) continue;
                // The shared edge is mapped to unique vertices to test it against the model's
                // lines; an edge that lies on a line must stay.
                if (!detail::line_component_mesh_edges(
                         model_, {model_.unique_vertex({surface.component_id(), p}),
                                  model_.unique_vertex({surface.component_id(), q})})
                         .empty()) {
                    return std::nullopt;
                }
                return CapTriangles{
                    surface.id(), polygons, {p, q, r, second[(k + 2) % 3]}};
            }
        }
        return std::nullopt;
    }

    void remove(index_t tetrahedron, const CapTriangles& cap) {
        const auto& surface = model_.surface(cap.surface);
        if (!can_flip(surface.mesh(), cap.vertices)) return;
        for (local_index_t f = 0; f < 4; ++f) {
            // The neighbours drop their link to the tetrahedron first, so after deactivation their
            // shared facets read as border.
            if (const auto beyond = solid_.polyhedron_adjacent_facet({tetrahedron, f}))
                solid_builder_->unset_polyhedron_adjacent(*beyond);
        }
        solid_builder_->deactivate_polyhedron(tetrahedron);
        auto surface_builder =
            PolygonalSurfaceBuilder<3>::create(dynamic_cast<PolygonalSurface<3>&>(
                builder_.modifiable_surface(cap.surface).modifiable_mesh()));
        const auto [p, q, r, s] = cap.vertices;
        for (const auto polygon : cap.polygons)
            surface_builder->deactivate_polygon(polygon);
        // The new triangles keep the pair's outer boundary q->r->p->s->q, and they run their
        // shared edge as s->r and r->s, so the surface stays consistently oriented.
        surface_builder->create_polygon(std::array{p, s, r});
        surface_builder->create_polygon(std::array{s, q, r});
        if (std::find(changed_surfaces_.begin(), changed_surfaces_.end(), cap.surface) ==
            changed_surfaces_.end()) {
            changed_surfaces_.push_back(cap.surface);
        }
    }

    std::vector<bool> inactive_polyhedra() const {
        std::vector<bool> inactive(solid_.nb_polyhedra());
        for (index_t p = 0; p < solid_.nb_polyhedra(); ++p)
            inactive[p] = !solid_.is_polyhedron_active(p);
        return inactive;
    }

    void delete_inactive_polygons(const uuid& surface_id) {
        auto& mesh = dynamic_cast<PolygonalSurface<3>&>(
            builder_.modifiable_surface(surface_id).modifiable_mesh());
        std::vector<bool> inactive(mesh.nb_polygons());
        for (index_t p = 0; p < mesh.nb_polygons(); ++p)
            inactive[p] = !mesh.is_polygon_active(p);
        auto surface_builder = PolygonalSurfaceBuilder<3>::create(mesh);
        // Adjacencies are recomputed after the deletion, over the remaining and new triangles.
        surface_builder->delete_polygons(inactive);
        surface_builder->compute_polygon_adjacencies();
    }

    const BRep& model_;
    BRepBuilder& builder_;
    const Block3D& block_;
    HybridSolid<3>& solid_;
    std::unique_ptr<HybridSolidBuilder<3>> solid_builder_;
    double max_quality_;
    std::vector<uuid> changed_surfaces_;
};

}  // namespace

void remove_boundary_caps(const BRep& model, BRepBuilder& builder, double max_quality) {
    for (const auto& block : model.blocks()) {
        // Blocks are handled one after another; only surfaces that bound a single block are
        // changed, so no two CapRemovals edit the same surface.
        CapRemoval{model, builder, block, max_quality}.apply();
    }
}

}  // namespace ostra::internal
