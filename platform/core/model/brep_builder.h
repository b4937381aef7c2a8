#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/basic/bijective_mapping.h"
#include "platform/core/basic/export.h"
#include "platform/core/basic/model_mapping.h"
#include "platform/core/model/brep.h"

namespace ostra {

// What happens to the unique-vertex bindings of a component whose mesh is
// replaced.
enum class UniqueVertexBindings : std::uint8_t {
    // Dropped: the new mesh starts unbound.
    drop,
    // Kept vertex by vertex: the new mesh has the old one's vertices, in the
    // same order (a conversion to another storage).
    keep
};

// Makes every change to a BRep (which must outlive it): components and their
// meshes, relations and unique vertices.
class OPENOSTRA_API BRepBuilder {
public:
    explicit BRepBuilder(BRep& brep) : brep_(brep) {}

    // Each adds a component with an empty mesh, of the default class
    // (PointSet3D, EdgedCurve3D, TriangulatedSurface3D, TetrahedralSolid3D) or
    // of the named one (throwing OpenOstraException for a name the component
    // type does not take), and returns its new uuid.
    uuid add_corner();
    uuid add_corner(std::string_view mesh_type);
    uuid add_line();
    uuid add_line(std::string_view mesh_type);
    uuid add_surface();
    uuid add_surface(std::string_view mesh_type);
    uuid add_block();
    uuid add_block(std::string_view mesh_type);

    // Each adds a component with the given uuid, owning `mesh` (none of its
    // vertices bound), as readers restoring a saved model do. Throws
    // OpenOstraException when `mesh` is null or a component of the model
    // (of any type) has that uuid.
    void add_corner(const uuid& id, std::unique_ptr<PointSet<3>> mesh);
    void add_line(const uuid& id, std::unique_ptr<EdgedCurve<3>> mesh);
    void add_surface(const uuid& id, std::unique_ptr<SurfaceMesh<3>> mesh);
    void add_block(const uuid& id, std::unique_ptr<SolidMesh<3>> mesh);

    // Each removes the component with its relations and unique-vertex
    // bindings (the unique vertices stay). Throws OpenOstraException when the
    // component is not in the model.
    void remove_corner(const Corner3D& corner);
    void remove_line(const Line3D& line);
    void remove_surface(const Surface3D& surface);
    void remove_block(const Block3D& block);

    // Throws OpenOstraException when the component is not in the model.
    void set_component_name(const ComponentID& component, std::string_view name);

    // `boundary` bounds `incident`: a corner a line, a line a surface, or a
    // surface a block. No effect when the relation exists. Throws
    // OpenOstraException for other types or components not in the model.
    void add_boundary_relation(const ComponentID& boundary, const ComponentID& incident);
    // `internal` lies inside `embedding`: a corner or a line in a surface, or
    // a corner, a line or a surface in a block. No effect when the relation
    // exists. Throws as add_boundary_relation.
    void add_internal_relation(const ComponentID& internal, const ComponentID& embedding);

    // Adds one component per component of `from` (another model), with the
    // uuid derived from its own (uuid::derived), the same name and an empty mesh of the
    // same class, in `from`'s order, and the same relations, in `from`'s order. Returns,
    // per component type name ("Corner", "Line", "Surface", "Block"; all four present),
    // the mapping from `from`'s uuids (in) to the new ones (out).
    ModelMapping<BijectiveMapping<uuid, uuid>> copy_components(const BRep& from);

    // Each returns the index of the first new unique vertex.
    index_t create_unique_vertex() { return create_unique_vertices(1); }
    index_t create_unique_vertices(index_t nb_unique_vertices);
    // See VertexIdentifier for these and what they throw.
    void set_unique_vertex(const ComponentMeshVertex& component_mesh_vertex,
                           index_t unique_vertex);
    void unset_unique_vertex(const ComponentMeshVertex& component_mesh_vertex);
    std::vector<index_t> delete_unique_vertices(const std::vector<bool>& to_delete);
    std::vector<index_t> delete_isolated_unique_vertices();

    // Moves every component mesh vertex bound to the unique vertex to
    // `point`. Throws OpenOstraException when there is no such unique vertex.
    void set_point(index_t unique_vertex, const Point<3>& point);

    // Each replaces the component's mesh by `mesh`. Throws OpenOstraException
    // when the component is not in the model, when `mesh` is null, or, when
    // keeping the bindings, when the two meshes differ in vertex count.
    void update_corner_mesh(const Corner3D& corner, std::unique_ptr<PointSet<3>> mesh,
                            UniqueVertexBindings bindings = UniqueVertexBindings::drop);
    void update_line_mesh(const Line3D& line, std::unique_ptr<EdgedCurve<3>> mesh,
                          UniqueVertexBindings bindings = UniqueVertexBindings::drop);
    void update_surface_mesh(const Surface3D& surface,
                             std::unique_ptr<SurfaceMesh<3>> mesh,
                             UniqueVertexBindings bindings = UniqueVertexBindings::drop);
    void update_block_mesh(const Block3D& block, std::unique_ptr<SolidMesh<3>> mesh,
                           UniqueVertexBindings bindings = UniqueVertexBindings::drop);

    // Components whose meshes a mesh builder may modify (through
    // modifiable_mesh()); the unique vertices follow vertex creations,
    // deletions and permutations. Each throws OpenOstraException when the
    // model has no such component.
    Corner3D& modifiable_corner(const uuid& id);
    Line3D& modifiable_line(const uuid& id);
    Surface3D& modifiable_surface(const uuid& id);
    Block3D& modifiable_block(const uuid& id);

private:
    template <typename Component>
    uuid add_component(std::unique_ptr<typename Component::MeshType> mesh);
    template <typename Component>
    void add_component(const uuid& id,
                       std::unique_ptr<typename Component::MeshType> mesh);
    bool has_component(const uuid& id) const;
    template <typename Component>
    void remove_component(const Component& component);
    template <typename Component>
    void update_mesh(const Component& component,
                     std::unique_ptr<typename Component::MeshType> mesh,
                     UniqueVertexBindings bindings);
    template <typename Component>
    Component& modifiable(const uuid& id);
    template <typename Component>
    void copy_components_of_type(const BRep& from,
                                 ModelMapping<BijectiveMapping<uuid, uuid>>& mapping);
    // Throws unless the model has the component.
    Component& modifiable_component(const ComponentID& component,
                                    std::string_view caller);
    void add_relation(const Relation& relation, std::string_view caller);

    BRep& brep_;
};

}  // namespace ostra
