#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "absl/container/inlined_vector.h"
#include "absl/types/span.h"
#include "platform/core/basic/common.h"
#include "platform/core/basic/export.h"
#include "platform/core/mesh/vertex_set.h"
#include "platform/core/model/component_mesh_vertex.h"

namespace ostra {

// The unique-vertex table of a model: unique vertices are numbered from 0,
// and each is bound to the component mesh vertices that stand at the same
// place. A component mesh vertex is bound to at most one unique vertex.
//
// The binding follows the component meshes on its own: the forward map (mesh
// vertex to unique vertex) is a vertex attribute of each registered mesh,
// named attribute_name(), so that when a mesh builder creates, deletes or
// permutes vertices, the attribute manager resizes and remaps it like any
// other attribute. That attribute is a custom AttributeBase whose remap also
// rewrites or drops the mesh's entries in the reverse map (unique vertex to
// component mesh vertices), so both directions stay in step without the
// builders knowing about models. Copying a mesh's attributes (attribute
// manager copy) turns the binding into a plain VariableAttribute<index_t> of
// the unique vertices, detached from this table.
//
// Queries only read and may run from several threads at once. BRep hands out
// only a constant VertexIdentifier; BRepBuilder does the modifications.
class OPENOSTRA_API VertexIdentifier {
public:
    VertexIdentifier();
    VertexIdentifier(VertexIdentifier&&) noexcept;
    VertexIdentifier& operator=(VertexIdentifier&&) noexcept;
    ~VertexIdentifier();

    // The name of the binding attribute on every registered component mesh.
    static std::string_view attribute_name() { return "unique vertices"; }

    index_t nb_unique_vertices() const;
    // NO_ID when the component mesh vertex is not bound. Throws
    // OpenOstraException when the component is not registered or the mesh has
    // no such vertex.
    index_t unique_vertex(const ComponentMeshVertex& component_mesh_vertex) const;
    // In the order they were bound. Throws OpenOstraException when there is
    // no such unique vertex (as do the queries below).
    const ComponentMeshVertices& component_mesh_vertices(index_t unique_vertex) const;
    ComponentMeshVertices component_mesh_vertices(index_t unique_vertex,
                                                  const ComponentType& type) const;
    // The vertices of the component's mesh bound to the unique vertex.
    absl::InlinedVector<index_t, 1> component_mesh_vertices(index_t unique_vertex,
                                                            const uuid& component) const;
    bool has_component_mesh_vertices(index_t unique_vertex,
                                     const ComponentType& type) const;
    bool has_component_mesh_vertices(index_t unique_vertex, const uuid& component) const;
    // The unique vertex of every vertex of the component's mesh (NO_ID when
    // unbound), indexed by mesh vertex: one look-up for loops over many
    // elements of a component. Valid until the mesh's vertices change.
    // Throws OpenOstraException when the component is not registered.
    absl::Span<const index_t> component_unique_vertices(
        const ComponentID& component) const;

    // Starts following the component's mesh (none of its vertices bound). A
    // plain attribute named attribute_name() that the mesh carries (left by a
    // copy of another mesh) is replaced. Throws OpenOstraException when the
    // component is registered already.
    void register_component(const ComponentID& component, const VertexSet<3>& mesh);
    // Unbinds the component's vertices and stops following its mesh. No
    // effect for a component not registered.
    void unregister_component(const ComponentID& component);
    // Follows `mesh` in place of the component's current mesh, keeping the
    // bindings vertex by vertex (a plain attribute named attribute_name() on
    // `mesh` is replaced). Throws OpenOstraException when the component
    // is not registered or the two meshes differ in their number of vertices.
    void transfer_component(const ComponentID& component, const VertexSet<3>& mesh);

    // Returns the index of the first new unique vertex.
    index_t create_unique_vertices(index_t nb_unique_vertices);
    // Binds the component mesh vertex to the unique vertex, unbinding it from
    // any other. Throws OpenOstraException when either does not exist.
    void set_unique_vertex(const ComponentMeshVertex& component_mesh_vertex,
                           index_t unique_vertex);
    // No effect when not bound. Throws as set_unique_vertex.
    void unset_unique_vertex(const ComponentMeshVertex& component_mesh_vertex);
    // Removes the flagged unique vertices (one flag each) and unbinds their
    // component mesh vertices; the others are renumbered in order. Returns the
    // old-to-new mapping, NO_ID for removed ones. Throws OpenOstraException
    // when the flags are not one per unique vertex.
    std::vector<index_t> delete_unique_vertices(const std::vector<bool>& to_delete);
    // Removes the unique vertices bound to no component mesh vertex.
    std::vector<index_t> delete_isolated_unique_vertices();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ostra
