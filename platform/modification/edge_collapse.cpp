#include "platform/modification/edge_collapse.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <array>
#include <vector>

#include "platform/modification/element_star.h"
#include "platform/modification/star_validity.h"

namespace ostra {
namespace {

// The link of a vertex or an edge in a simplicial component: its vertices
// and edges, as sorted lists of mesh vertices.
// Sized for the star of a tetrahedral mesh vertex (about 24 tetrahedra, each
// adding 3 vertices before repeats go), so a test allocates nothing.
struct Link {
    absl::InlinedVector<index_t, 96> vertices;
    absl::InlinedVector<std::array<index_t, 2>, 16> edges;

    // The element's vertices other than the centre's that pass `keep`.
    template <typename Keep>
    static absl::InlinedVector<index_t, 4> others(absl::Span<const index_t> element,
                                                  absl::Span<const index_t> centre,
                                                  const Keep& keep) {
        absl::InlinedVector<index_t, 4> result;
        for (const auto v : element) {
            if (std::find(centre.begin(), centre.end(), v) == centre.end() && keep(v))
                result.push_back(v);
        }
        return result;
    }
    template <typename Keep>
    void add_vertices(absl::Span<const index_t> element, absl::Span<const index_t> centre,
                      const Keep& keep) {
        for (const auto v : others(element, centre, keep)) vertices.push_back(v);
    }
    template <typename Keep>
    void add_edges(absl::Span<const index_t> element, absl::Span<const index_t> centre,
                   const Keep& keep) {
        const auto ends = others(element, centre, keep);
        for (std::size_t i = 0; i < ends.size(); ++i) {
            for (std::size_t j = i + 1; j < ends.size(); ++j) {
                edges.push_back({std::min(ends[i], ends[j]), std::max(ends[i], ends[j])});
            }
        }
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
// The stars of the old vertices of a resampled mesh hold hundreds of
// elements, so the links are never gathered whole: first the vertices of
// Lk(from) that are in Lk(to); once they agree with Lk(from, to), an edge
// common to both links has its ends among them, so only such edges are.
template <typename Mesh>
bool satisfies_link_condition(const Mesh& mesh, index_t from, index_t to) {
    const std::array<index_t, 1> from_centre{from};
    const std::array<index_t, 1> to_centre{to};
    const std::array<index_t, 2> edge{from, to};
    const auto all = [](index_t) { return true; };
    Link to_link;
    detail::visit_elements_around(mesh, to,
                                  [&](index_t, absl::Span<const index_t> element) {
                                      to_link.add_vertices(element, to_centre, all);
                                  });
    to_link.sort();
    const auto in = [](const Link& link) {
        return [&link](index_t vertex) {
            return std::binary_search(link.vertices.begin(), link.vertices.end(), vertex);
        };
    };
    Link from_link;
    Link edge_link;
    detail::visit_elements_around(
        mesh, from, [&](index_t, absl::Span<const index_t> element) {
            from_link.add_vertices(element, from_centre, in(to_link));
            if (std::find(element.begin(), element.end(), to) != element.end()) {
                edge_link.add_vertices(element, edge, all);
                edge_link.add_edges(element, edge, all);
            }
        });
    from_link.sort();
    edge_link.sort();
    if (from_link.vertices != edge_link.vertices) return false;
    const auto add_edges = [&](index_t centre_vertex, Link& link) {
        const std::array<index_t, 1> centre{centre_vertex};
        detail::visit_elements_around(mesh, centre_vertex,
                                      [&](index_t, absl::Span<const index_t> element) {
                                          link.add_edges(element, centre, in(edge_link));
                                      });
        link.sort();
    };
    add_edges(from, from_link);
    add_edges(to, to_link);
    return intersection(from_link.edges, to_link.edges) == edge_link.edges;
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
    const std::array<index_t, 2> both{unique_vertex_from, unique_vertex_to};
    return detail::stays_on_features(model, unique_vertex_to, both, point) &&
           detail::keeps_orientations(model, both, point);
}

}  // namespace ostra
