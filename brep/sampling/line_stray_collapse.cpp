#include "brep/sampling/line_stray_collapse.h"

#include <algorithm>
#include <iterator>

#include "brep/sampling/stray_vertex_collapse.h"
#include "platform/background/collapse_targets.h"
#include "platform/core/geometry/vector.h"
#include "platform/core/model/component_type.h"
#include "platform/modification/edge_collapse.h"

namespace ostra::internal {
namespace {

// The current unique vertex of the sampled model standing for an element
// vertex, if any.
std::optional<index_t> sampled_vertex(HybridSamplingData<BRep>& data,
                                      index_t element_vertex) {
    const auto& mapping = data.unique_vertices_mapping();
    if (!mapping.has_mapping_input(element_vertex)) return std::nullopt;
    return data.modifier().updated_unique_vertex(mapping.in_to_out(element_vertex));
}

bool is_stray(HybridSamplingData<BRep>& data, index_t unique_vertex) {
    return !data.is_vertex_tagged(unique_vertex) &&
           data.model()
               .brep()
               .component_mesh_vertices(unique_vertex, ComponentType::corner())
               .empty();
}

// Whether the line holding the vertex bounds two surfaces or more. A line
// with one surface on both sides (a seam) is no edge of the shape, and the
// quadrangles across it lie on that one surface: its old vertices are left
// to the surface combining, which clears a line side with the quadrangle's
// other sides in view (a collapse here lost more quadrangles than it made).
bool bounds_surfaces(const BRep& model, index_t unique_vertex) {
    for (const auto& vertex :
         model.component_mesh_vertices(unique_vertex, ComponentType::line())) {
        const auto surfaces = model.incidences(model.line(vertex.component_id.id()));
        if (std::distance(surfaces.begin(), surfaces.end()) < 2) return false;
    }
    return true;
}

bool collapse_stray(HybridSamplingData<BRep>& data, index_t unique_vertex, index_t end) {
    const auto& model = data.model().brep();
    const auto& point = detail::unique_vertex_point(model, end);
    if (!is_collapse_edge_valid(model, unique_vertex, end, point)) return false;
    data.modifier().collapse_edge(unique_vertex, end, point);
    return true;
}

// Collapses each vertex `between` the two ends (nearest `from` first) into
// the nearer end: a vertex pulled to the far end would stretch the
// triangles of the surfaces along the line across the whole element edge,
// and the quadrangles on those surfaces could no longer be made. Stops at
// the first collapse the model refuses; returns whether none is left.
bool collapse_into_nearer_ends(HybridSamplingData<BRep>& data,
                               absl::Span<const index_t> between, index_t from,
                               index_t to) {
    const auto& model = data.model().brep();
    const auto& from_point = detail::unique_vertex_point(model, from);
    const auto& to_point = detail::unique_vertex_point(model, to);
    const auto nb_near_from = static_cast<std::size_t>(
        std::count_if(between.begin(), between.end(), [&](index_t vertex) {
            const auto& point = detail::unique_vertex_point(model, vertex);
            return Vector<3>{from_point, point}.length2() <=
                   Vector<3>{to_point, point}.length2();
        }));
    for (std::size_t i = 0; i < nb_near_from; ++i) {
        if (!collapse_stray(data, between[i], from)) return false;
    }
    for (auto i = between.size(); i > nb_near_from; --i) {
        if (!collapse_stray(data, between[i - 1], to)) return false;
    }
    return true;
}

}  // namespace

index_t collapse_line_strays(HybridSamplingData<BRep>& data, std::size_t max_edges) {
    const auto& elements = data.elements().brep;
    index_t nb_cleared = 0;
    for (const auto& line : elements.lines()) {
        const auto& mesh = line.mesh();
        for (index_t edge = 0; edge < mesh.nb_edges(); ++edge) {
            const auto [a, b] = mesh.edge_vertices(edge);
            const auto from =
                sampled_vertex(data, elements.unique_vertex({line.component_id(), a}));
            const auto to =
                sampled_vertex(data, elements.unique_vertex({line.component_id(), b}));
            if (!from || !to) continue;
            const auto between =
                line_vertices_between(data.model().brep(), *from, *to, max_edges);
            if (!between || between->empty() ||
                !std::all_of(between->begin(), between->end(),
                             [&](index_t vertex) { return is_stray(data, vertex); }) ||
                !bounds_surfaces(data.model().brep(), between->front())) {
                continue;
            }
            if (collapse_into_nearer_ends(data, *between, *from, *to)) ++nb_cleared;
        }
    }
    return nb_cleared;
}

}  // namespace ostra::internal
