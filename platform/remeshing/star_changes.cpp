/*
 * Tracks when each unique vertex's star last changed, with a counter that ticks once per take.
 * Each take first records: it stamps new unique vertices, moved vertices with their neighbours,
 * and every vertex of elements appended to any line, surface or block mesh since the last look. It
 * then reports the vertices stamped after that step's previous asking and moves the step's mark to
 * now. Steps keep separate marks, so one step's asking hides no change from another.
 */
#include "platform/remeshing/star_changes.h"

#include <type_traits>

#include "platform/background/collapse_targets.h"

namespace ostra::detail {
namespace {

// Calls `stamp` on the unique vertices of every element the component's
// mesh created since it had `nb_seen` elements; returns how many it has.
template <typename Mesh, typename Stamp>
index_t stamp_new_elements(const BRep& model, const ComponentID& component,
                           const Mesh& mesh, index_t nb_seen, const Stamp& stamp) {
    // Maps the component's mesh vertex indices to unique vertices; `stamp` receives the unique
    // index.
    const auto unique_vertices =
        model.vertex_identifier().component_unique_vertices(component);
    const auto stamp_all = [&](const auto& vertices) {
        for (const auto vertex : vertices) stamp(unique_vertices[vertex]);
    };
    // The element kind is chosen at compile time from the mesh type: curves count edges, surfaces
    // polygons, anything else polyhedra.
    if constexpr (std::is_base_of_v<EdgedCurve<3>, Mesh>) {
        for (index_t e = nb_seen; e < mesh.nb_edges(); ++e) {
            stamp_all(mesh.edge_vertices(e));
        }
        // The returned count becomes the next nb_seen, so only elements appended after it are
        // visited next time.
        return mesh.nb_edges();
    } else if constexpr (std::is_base_of_v<SurfaceMesh<3>, Mesh>) {
        for (index_t p = nb_seen; p < mesh.nb_polygons(); ++p) {
            stamp_all(mesh.polygon_vertices(p));
        }
        return mesh.nb_polygons();
    } else {
        for (index_t p = nb_seen; p < mesh.nb_polyhedra(); ++p) {
            stamp_all(mesh.polyhedron_vertices(p));
        }
        return mesh.nb_polyhedra();
    }
}

}  // namespace

std::vector<bool> StarChanges::take(const BRep& model,
                                    const BRepGeometricModifier& modifier, Step step) {
    record(model, modifier);
    auto& asked = asked_[static_cast<std::size_t>(step)];
    std::vector<bool> result(changed_.size());
    // A vertex stamped during this take's record has changed_ equal to now_, later than any
    // earlier mark. At a step's first take, asked is 0, so every vertex ever stamped is reported;
    // vertices never stamped keep 0 and give false.
    for (index_t u = 0; u < changed_.size(); ++u) result[u] = changed_[u] > asked;
    // The next take ticks now_ before stamping, so anything it records is strictly newer than this
    // mark.
    asked = now_;
    return result;
}

void StarChanges::stamp(index_t unique_vertex) {
    changed_[unique_vertex] = now_;
}

void StarChanges::record(const BRep& model, const BRepGeometricModifier& modifier) {
    // Ticking first makes this record's stamps later than every step's previous mark.
    ++now_;
    // Indices at or above this count were not known at the last record, so they are stamped as
    // new; at the first record every bound vertex is.
    const index_t nb_seen = static_cast<index_t>(positions_.size());
    changed_.resize(model.nb_unique_vertices(), 0);
    positions_.resize(model.nb_unique_vertices());
    for (index_t u = 0; u < model.nb_unique_vertices(); ++u) {
        // A vertex bound to no component is neither stamped nor given a stored position.
        if (model.component_mesh_vertices(u).empty()) continue;
        const auto& point = unique_vertex_point(model, u);
        if (u >= nb_seen) {
            stamp(u);
        } else if (point != positions_[u]) {
            stamp(u);
            for (const auto neighbour : unique_vertex_neighbours(model, modifier, u)) {
                stamp(neighbour);
            }
        }
        positions_[u] = point;
    }
    record_new_elements(model);
}

void StarChanges::record_new_elements(const BRep& model) {
    const auto stamp_vertex = [this](index_t unique_vertex) {
        // Mesh vertices with no unique vertex (NO_ID) are skipped.
        if (unique_vertex != NO_ID) stamp(unique_vertex);
    };
    const auto visit = [&](const auto& components) {
        for (const auto& component : components) {
            // operator[] inserts 0 for a component met for the first time, so all of its elements
            // count as new.
            auto& nb_seen = nb_elements_[component.id()];
            nb_seen = stamp_new_elements(model, component.component_id(),
                                         component.mesh(), nb_seen, stamp_vertex);
        }
    };
    visit(model.lines());
    visit(model.surfaces());
    visit(model.blocks());
}

}  // namespace ostra::detail
