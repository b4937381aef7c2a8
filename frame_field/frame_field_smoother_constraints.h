#pragma once

#include <absl/container/inlined_vector.h>

#include <optional>
#include <string_view>
#include <vector>

#include "frame_field/frame_field_smoother.h"
#include "platform/core/basic/linked_hash_map.h"
#include "platform/core/model/brep.h"

namespace ostra {

// One registration of a unique vertex.
struct VertexConstraint {
    // The component and its mesh vertex through which it was registered.
    ComponentMeshVertex component_mesh_vertex;
    // Unit; only for gradient registrations.
    std::optional<Vector<3>> direction;
    double weight{0};
};

// The registrations of a FrameFieldSmoother and how they become records (see
// FrameFieldSmoother for the rules). Internal to the library.
class FrameFieldSmootherConstraints {
public:
    explicit FrameFieldSmootherConstraints(const BRep& brep) : brep_(brep) {}

    void add_lines(double weight);
    void add_surfaces(double weight);
    // Every vertex of the component's mesh, in index order.
    template <typename Component>
    void add_component(const Component& component, double weight) {
        for (index_t vertex = 0; vertex < component.mesh().nb_vertices(); ++vertex) {
            add_vertex(component.component_id(), vertex, weight);
        }
    }
    void add_vertex(const ComponentID& component, index_t vertex, double weight);
    void add_gradient(std::string_view attribute_name, double weight);

    // Appends one record per constrained unique vertex, registering
    // add_lines(1.0) and add_surfaces(1.0) first when nothing is registered.
    void compute_normal_constraints(std::vector<NormalConstraint>& records);

private:
    void add_entry(index_t unique_vertex, VertexConstraint entry);
    void add_block_gradient(const Block3D& block, std::string_view attribute_name,
                            double weight);
    std::optional<NormalConstraint> several_entries_record(index_t unique_vertex) const;
    std::optional<NormalConstraint> single_entry_record(
        index_t unique_vertex, const VertexConstraint& entry) const;
    NormalConstraint line_tangent_record(const ComponentMeshVertex& line_vertex,
                                         double weight) const;

    const BRep& brep_;
    // Per unique vertex, its registrations in order; vertices in order of
    // first registration, so that the records, and the solve, come out the
    // same from run to run.
    LinkedHashMap<index_t, absl::InlinedVector<VertexConstraint, 2>> vertex_constraints_;
};

}  // namespace ostra
