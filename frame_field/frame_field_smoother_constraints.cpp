/*
 * Collects feature registrations per unique vertex of the BRep and, at solve time, turns each
 * vertex's list into at most one NormalConstraint. Every add_ method ends in add_entry, which only
 * appends to the linked map, so registering does no geometry work except for block gradients,
 * whose directions are computed and stored immediately. compute_normal_constraints then walks the
 * map in first-registration order. It picks single_entry_record or several_entries_record, and
 * both use line_tangent_record for line directions. The map is never cleared, so each run rebuilds
 * records from every registration made so far.
 */
#include "frame_field/frame_field_smoother_constraints.h"

#include <numeric>
#include <typeinfo>

#include "frame_field/ostra_hybrid_frame_field_exception.h"
#include "frame_field/smooth_vertex_vectors.h"
#include "platform/core/basic/attribute_manager.h"
#include "platform/core/mesh/solid_scalar_function_gradient.h"

namespace ostra {
namespace {

// Passed to smooth_vertex_vectors for the single relaxation pass in add_block_gradient.
constexpr double GRADIENT_RELAXATION = 0.5;

bool has_double_attribute(const VertexSet<3>& mesh, std::string_view name) {
    const auto attribute = mesh.vertex_attribute_manager().find_attribute_base(name);
    // Matching on the type name rejects a same-named attribute of another value type; a missing
    // attribute yields null and so false.
    return attribute && attribute->value_type_name() == typeid(double).name();
}

}  // namespace

void FrameFieldSmootherConstraints::add_lines(double weight) {
    for (const auto& line : brep_.lines()) add_component(line, weight);
}

void FrameFieldSmootherConstraints::add_surfaces(double weight) {
    for (const auto& surface : brep_.surfaces()) add_component(surface, weight);
}

void FrameFieldSmootherConstraints::add_vertex(const ComponentID& component,
                                               index_t vertex, double weight) {
    const ComponentMeshVertex component_mesh_vertex{component, vertex};
    add_entry(brep_.unique_vertex(component_mesh_vertex),
              {component_mesh_vertex, std::nullopt, weight});
}

void FrameFieldSmootherConstraints::add_gradient(std::string_view attribute_name,
                                                 double weight) {
    for (const auto& block : brep_.blocks()) {
        // Empty block meshes are skipped before any attribute lookup or gradient computation.
        if (block.mesh().nb_vertices() == 0) continue;
        if (!has_double_attribute(block.mesh(), attribute_name)) continue;
        add_block_gradient(block, attribute_name, weight);
    }
}

void FrameFieldSmootherConstraints::add_block_gradient(const Block3D& block,
                                                       std::string_view attribute_name,
                                                       double weight) {
    const auto& mesh = block.mesh();
    const auto gradient_name =
        compute_solid_scalar_function_gradient(mesh, attribute_name);
    const auto gradient =
        mesh.vertex_attribute_manager().find_or_create_attribute<VariableAttribute>(
            gradient_name, Vector<3>{});
    // Every index from 0 to n−1, so the relaxation covers the whole mesh and the loop below
    // registers vertices in index order.
    std::vector<index_t> vertices(mesh.nb_vertices());
    std::iota(vertices.begin(), vertices.end(), 0);
    smooth_vertex_vectors(mesh, *gradient, GRADIENT_RELAXATION, vertices);
    for (const auto vertex : vertices) {
        // Border vertices are never registered here; only interior ones take the gradient
        // direction.
        if (mesh.is_vertex_on_border(vertex)) continue;
        const ComponentMeshVertex component_mesh_vertex{block.component_id(), vertex};
        add_entry(brep_.unique_vertex(component_mesh_vertex),
                  {component_mesh_vertex, gradient->value(vertex).normalize(), weight});
    }
}

void FrameFieldSmootherConstraints::add_entry(index_t unique_vertex,
                                              VertexConstraint entry) {
    // The first registration of a unique vertex creates its list and fixes its place in the
    // iteration order; later ones are appended, not merged.
    vertex_constraints_[unique_vertex].push_back(std::move(entry));
}

void FrameFieldSmootherConstraints::compute_normal_constraints(
    std::vector<NormalConstraint>& records) {
    // The fallback registers real entries, so they stay in the map for later runs.
    if (vertex_constraints_.empty()) {
        add_lines(1.);
        add_surfaces(1.);
    }
    // At most one record per unique vertex.
    records.reserve(records.size() + vertex_constraints_.size());
    for (const auto& [unique_vertex, entries] : vertex_constraints_) {
        auto record = entries.size() == 1
                          ? single_entry_record(unique_vertex, entries.front())
                          : several_entries_record(unique_vertex);
        if (record) records.push_back(std::move(*record));
    }
}

// A vertex registered several times lies where features meet: only a line
// through it gives a direction, and no corner can be followed by one axis.
std::optional<NormalConstraint> FrameFieldSmootherConstraints::several_entries_record(
    index_t unique_vertex) const {
    // Checked before the line search, so a corner vertex lying on lines still gets no record.
    if (brep_.has_component_mesh_vertices(unique_vertex, ComponentType::corner())) {
        return std::nullopt;
    }
    for (const auto& component_mesh_vertex :
         brep_.component_mesh_vertices(unique_vertex)) {
        if (component_mesh_vertex.component_id.type() == ComponentType::line()) {
            // The first line in component_mesh_vertices order wins, and the weights of the
            // registrations are ignored.
            return line_tangent_record(component_mesh_vertex, 1.);
        }
    }
    return std::nullopt;
}

std::optional<NormalConstraint> FrameFieldSmootherConstraints::single_entry_record(
    index_t unique_vertex, const VertexConstraint& entry) const {
    // A weight that is not a number passes, as any non-zero weight.
    if (entry.weight == 0) return std::nullopt;
    const auto& component = entry.component_mesh_vertex.component_id;
    if (component.type() == ComponentType::line()) {
        return line_tangent_record(entry.component_mesh_vertex, entry.weight);
    }
    if (component.type() == ComponentType::surface()) {
        // value() throws std::bad_optional_access when the surface has no normal at this vertex.
        const auto& mesh = brep_.surface(component.id()).mesh();
        return NormalConstraint{
            unique_vertex,
            mesh.polygon_vertex_normal(entry.component_mesh_vertex.vertex).value(),
            entry.weight};
    }
    if (component.type() == ComponentType::block()) {
        // Set and normalized in add_block_gradient; block entries always carry it.
        return NormalConstraint{unique_vertex, entry.direction.value(), entry.weight};
    }
    // Reached for any other component type, such as a corner registered alone.
    throw OstraHybridFrameFieldException{
        nullptr, 0,
        "[FrameFieldSmoother::compute_normal_constraints] Component type not handled"};
}

// The edges around the vertex alternately added and subtracted: the chord
// from the previous to the next vertex inside a line, the edge at its ends.
NormalConstraint FrameFieldSmootherConstraints::line_tangent_record(
    const ComponentMeshVertex& line_vertex, double weight) const {
    const auto& mesh = brep_.line(line_vertex.component_id.id()).mesh();
    const auto& point = mesh.point(line_vertex.vertex);
    Vector<3> tangent;
    bool add = true;
    for (const auto& edge_vertex : mesh.edges_around_vertex(line_vertex.vertex)) {
        // 1 − vertex_id selects the other end of the two-vertex edge.
        const auto other = mesh.edge_vertex(
            {edge_vertex.edge, static_cast<local_index_t>(1 - edge_vertex.vertex_id)});
        const Vector<3> edge{point, mesh.point(other)};
        // Each edge is other minus point. With point (1,0,0), neighbours (0,0,0) then (2,0,0):
        // (−1,0,0) − (1,0,0) = (−2,0,0), which normalizes to (−1,0,0).
        tangent = add ? tangent + edge : tangent - edge;
        add = !add;
    }
    return {brep_.unique_vertex(line_vertex), tangent.normalize(), weight};
}

}  // namespace ostra
