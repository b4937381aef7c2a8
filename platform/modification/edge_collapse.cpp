#include "platform/modification/edge_collapse.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "platform/core/model/helpers/element_unique_vertices.h"
#include "platform/modification/element_star.h"
#include "platform/modification/star_validity.h"

namespace ostra {
namespace {

// The link of a vertex or an edge in a simplicial component: its vertices
// and edges, as sorted lists of mesh vertices.
// Sized for the star of a tetrahedral mesh vertex (about 24 tetrahedra, each
// adding 3 vertices and 3 edges before repeats go), so a test allocates
// nothing.
struct Link {
    absl::InlinedVector<index_t, 96> vertices;
    absl::InlinedVector<std::array<index_t, 2>, 96> edges;

    // Adds the element's vertices other than the centre's, and the edges
    // between them, where both ends pass `keep`.
    template <typename Keep>
    void add(absl::Span<const index_t> element, absl::Span<const index_t> centre,
             const Keep& keep) {
        // Collapses run on simplices: four vertices at most.
        std::array<index_t, 4> others;
        std::size_t nb_others = 0;
        for (const auto v : element) {
            if (std::find(centre.begin(), centre.end(), v) == centre.end() && keep(v))
                others.at(nb_others++) = v;
        }
        for (std::size_t i = 0; i < nb_others; ++i) {
            vertices.push_back(others[i]);
            for (std::size_t j = i + 1; j < nb_others; ++j) {
                edges.push_back(
                    {std::min(others[i], others[j]), std::max(others[i], others[j])});
            }
        }
    }
    void add(absl::Span<const index_t> element, absl::Span<const index_t> centre) {
        add(element, centre, [](index_t) { return true; });
    }
    void sort() {
        std::sort(vertices.begin(), vertices.end());
        vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    }
};

template <typename Values>
Values intersection(const Values& first, const Values& second) {
    Values common;
    std::set_intersection(first.begin(), first.end(), second.begin(), second.end(),
                          std::back_inserter(common));
    return common;
}

// Lk(from) ∩ Lk(to) = Lk(from, to): collapsing the edge pinches nothing.
// Only the part of Lk(from) within the vertices of Lk(to) can meet Lk(to),
// so only that part is gathered: a decimated vertex (`from`) of a resampled
// mesh may hold hundreds of elements, its target far fewer.
template <typename Mesh>
bool satisfies_link_condition(const Mesh& mesh, index_t from, index_t to) {
    const std::array<index_t, 1> from_centre{from};
    const std::array<index_t, 1> to_centre{to};
    const std::array<index_t, 2> edge{from, to};
    Link to_link;
    detail::visit_elements_around(mesh, to,
                                  [&](index_t, absl::Span<const index_t> element) {
                                      to_link.add(element, to_centre);
                                  });
    to_link.sort();
    const auto in_to_link = [&](index_t vertex) {
        return std::binary_search(to_link.vertices.begin(), to_link.vertices.end(),
                                  vertex);
    };
    Link common;
    Link edge_link;
    detail::visit_elements_around(
        mesh, from, [&](index_t, absl::Span<const index_t> element) {
            common.add(element, from_centre, in_to_link);
            if (std::find(element.begin(), element.end(), to) != element.end()) {
                edge_link.add(element, edge);
            }
        });
    common.sort();
    edge_link.sort();
    return common.vertices == edge_link.vertices &&
           intersection(common.edges, to_link.edges) == edge_link.edges;
}

// The triangles of the surfaces around `unique_vertex`, each as its sorted
// unique vertices (`from` read as `to`) with its surface, skipping those that
// hold both (the collapse removes them).
void add_surface_triangles(
    const BRep& model, index_t unique_vertex, index_t from, index_t to,
    std::vector<std::pair<std::array<index_t, 3>, uuid>>& triangles) {
    for (const auto& [component, vertex] : model.component_mesh_vertices(unique_vertex)) {
        if (component.type().dimension() != 2) continue;
        const auto& surface = model.surface(component.id());
        for (const auto& around : surface.mesh().polygons_around_vertex(vertex)) {
            const auto uniques = polygon_unique_vertices(model, surface, around.polygon);
            if (uniques.size() != 3) continue;
            std::array<index_t, 3> key;
            for (std::size_t k = 0; k < 3; ++k) {
                key[k] = uniques[k] == from ? to : uniques[k];
            }
            std::sort(key.begin(), key.end());
            if (key[0] == key[1] || key[1] == key[2]) continue;
            triangles.emplace_back(key, component.id());
        }
    }
}

// Two surfaces left with a triangle on the same three vertices (two ears of
// one curved line, at a coarse size) would pinch the block between them to
// nothing: no tetrahedron can have both as facets, and the vertex between the
// ears leaves the block.
bool keeps_surfaces_apart(const BRep& model, index_t from, index_t to) {
    std::vector<std::pair<std::array<index_t, 3>, uuid>> triangles;
    add_surface_triangles(model, from, from, to, triangles);
    add_surface_triangles(model, to, from, to, triangles);
    std::sort(triangles.begin(), triangles.end());
    triangles.erase(std::unique(triangles.begin(), triangles.end()), triangles.end());
    for (std::size_t k = 1; k < triangles.size(); ++k) {
        if (triangles[k].first == triangles[k - 1].first) return false;
    }
    return true;
}

}  // namespace

namespace detail {

std::optional<index_t> collapse_partner(const BRep& model, const ComponentID& component,
                                        index_t from, index_t unique_vertex_to) {
    std::optional<index_t> partner;
    for (const auto to :
         model.component_mesh_vertices(unique_vertex_to, component.id())) {
        with_component_mesh(model, component, [&](const auto& mesh) {
            visit_elements_around(
                mesh, from, [&](index_t, absl::Span<const index_t> element) {
                    if (!partner &&
                        std::find(element.begin(), element.end(), to) != element.end()) {
                        partner = to;
                    }
                });
        });
        if (partner) break;
    }
    return partner;
}

}  // namespace detail

bool is_collapse_edge_valid(const BRep& model, index_t unique_vertex_from,
                            index_t unique_vertex_to, const Point<3>& point) {
    if (unique_vertex_from == unique_vertex_to ||
        unique_vertex_from >= model.nb_unique_vertices() ||
        unique_vertex_to >= model.nb_unique_vertices()) {
        return false;
    }
    const auto& from_vertices = model.component_mesh_vertices(unique_vertex_from);
    if (from_vertices.empty()) return false;
    // The geometric tests refuse most of the collapses the decimation tries
    // and cost a fraction of the link condition's sorting, so they go first.
    const std::array<index_t, 2> both{unique_vertex_from, unique_vertex_to};
    if (!detail::stays_on_features(model, unique_vertex_to, both, point) ||
        !detail::keeps_orientations(model, both, point)) {
        return false;
    }
    for (const auto& [component, from] : from_vertices) {
        if (component.type().dimension() == 0) return false;
        const auto to =
            detail::collapse_partner(model, component, from, unique_vertex_to);
        if (!to) return false;
        bool linked = true;
        detail::with_component_mesh(model, component, [&](const auto& mesh) {
            linked = satisfies_link_condition(mesh, from, *to);
        });
        if (!linked) return false;
    }
    return keeps_surfaces_apart(model, unique_vertex_from, unique_vertex_to);
}

}  // namespace ostra
