/*
 * Carries out each change the builder makes to a BRep: adding components under a uuid no store has
 * yet, removing them with their relations and bindings, checking and adding relations, copying
 * another model's component skeleton, and replacing or editing meshes. Templates on the component
 * class do the work, and the public per-type methods only forward to them. visit_component_type
 * turns a runtime ComponentType into that class by its dimension. Each add, removal or mesh
 * replacement updates the model's vertex identifier in the same call, so the component stores and
 * the unique-vertex bindings stay in step.
 */
#include "platform/core/model/brep_builder.h"

#include <string>
#include <type_traits>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/mesh/edged_curve_builder.h"
#include "platform/core/mesh/mesh_builder_of.h"
#include "platform/core/mesh/mesh_factory.h"
#include "platform/core/mesh/point_set_builder.h"
#include "platform/core/mesh/solid_mesh_builder.h"
#include "platform/core/mesh/surface_mesh_builder.h"
#include "platform/core/mesh/tetrahedral_solid.h"
#include "platform/core/mesh/triangulated_surface.h"

namespace ostra {
namespace {

// Every error of this file goes through here, prefixed with the public method's name, e.g.
// "[BRepBuilder::update_mesh] No mesh given for ..." under the "Model" category.
[[noreturn]] void throw_error(std::string_view caller, const std::string& message) {
    throw OpenOstraPlatformException(
        "Model", "[BRepBuilder::" + std::string{caller} + "] " + message);
}

// Calls action(std::type_identity<C>{}) with C the component class of `type`.
template <typename Action>
decltype(auto) visit_component_type(const ComponentType& type, Action&& action) {
    // Dimension picks the class: 0 corner, 1 line, 2 surface, any other value block. The action
    // gets an empty tag, so a generic lambda reads the class as decltype(type)::type without
    // building a component; with decltype(auto) every branch must return the same type.
    switch (type.dimension()) {
        case 0:
            return action(std::type_identity<Corner3D>{});
        case 1:
            return action(std::type_identity<Line3D>{});
        case 2:
            return action(std::type_identity<Surface3D>{});
        default:
            return action(std::type_identity<Block3D>{});
    }
}

// Makes an empty mesh of the named class within the component's mesh family; the name is passed
// through unchecked here.
template <typename Component>
std::unique_ptr<typename Component::MeshType> create_component_mesh(
    std::string_view mesh_type) {
    return create_mesh<typename Component::MeshType>(mesh_type);
}

// Points change through a mesh builder made on modifiable_mesh(), the same path the header gives
// outside code for mesh edits.
template <typename Component>
void set_component_point(Component& component, index_t vertex, const Point<3>& point) {
    using Mesh = typename Component::MeshType;
    MeshBuilder<Mesh>::create(component.modifiable_mesh())->set_point(vertex, point);
}

}  // namespace

// The uuid is default-constructed and then passed to the uuid overload, so new components get the
// same null, duplicate and registration handling as restored ones.
template <typename Component>
uuid BRepBuilder::add_component(std::unique_ptr<typename Component::MeshType> mesh) {
    const uuid id;
    add_component<Component>(id, std::move(mesh));
    return id;
}

template <typename Component>
void BRepBuilder::add_component(const uuid& id,
                                std::unique_ptr<typename Component::MeshType> mesh) {
    // Built before the checks so both error messages can name the component with its type.
    const ComponentID component_id{Component::component_type_static(), id};
    if (mesh == nullptr)
        throw_error("add_component", "No mesh given for " + component_id.string());
    // Relations are kept by uuid alone: it must be unique across types.
    if (has_component(id)) {
        throw_error("add_component",
                    "A component with uuid " + id.string() + " is in the model already");
    }
    // Only after both checks pass is the component made, so a throw leaves the model untouched.
    std::unique_ptr<Component> component{new Component{std::move(mesh)}};
    // The id is set before registration, so the vertex identifier and the store see the same
    // ComponentID.
    component->id_ = component_id;
    brep_.vertex_identifier_.register_component(component_id, component->mesh());
    // try_emplace cannot hit an existing key here: has_component refused this uuid in every store
    // above.
    brep_.store<Component>().try_emplace(id, std::move(component));
}

// All four stores are searched, so a uuid held by a component of another type still counts as
// taken.
bool BRepBuilder::has_component(const uuid& id) const {
    return brep_.corners_.contains(id) || brep_.lines_.contains(id) ||
           brep_.surfaces_.contains(id) || brep_.blocks_.contains(id);
}

void BRepBuilder::add_corner(const uuid& id, std::unique_ptr<PointSet<3>> mesh) {
    add_component<Corner3D>(id, std::move(mesh));
}
void BRepBuilder::add_line(const uuid& id, std::unique_ptr<EdgedCurve<3>> mesh) {
    add_component<Line3D>(id, std::move(mesh));
}
void BRepBuilder::add_surface(const uuid& id, std::unique_ptr<SurfaceMesh<3>> mesh) {
    add_component<Surface3D>(id, std::move(mesh));
}
void BRepBuilder::add_block(const uuid& id, std::unique_ptr<SolidMesh<3>> mesh) {
    add_component<Block3D>(id, std::move(mesh));
}

// The default mesh classes; the string overloads take the class by name instead.
uuid BRepBuilder::add_corner() {
    return add_component<Corner3D>(PointSet<3>::create());
}
uuid BRepBuilder::add_corner(std::string_view mesh_type) {
    return add_component<Corner3D>(create_component_mesh<Corner3D>(mesh_type));
}
uuid BRepBuilder::add_line() {
    return add_component<Line3D>(EdgedCurve<3>::create());
}
uuid BRepBuilder::add_line(std::string_view mesh_type) {
    return add_component<Line3D>(create_component_mesh<Line3D>(mesh_type));
}
uuid BRepBuilder::add_surface() {
    return add_component<Surface3D>(TriangulatedSurface<3>::create());
}
uuid BRepBuilder::add_surface(std::string_view mesh_type) {
    return add_component<Surface3D>(create_component_mesh<Surface3D>(mesh_type));
}
uuid BRepBuilder::add_block() {
    return add_component<Block3D>(TetrahedralSolid<3>::create());
}
uuid BRepBuilder::add_block(std::string_view mesh_type) {
    return add_component<Block3D>(create_component_mesh<Block3D>(mesh_type));
}

template <typename Component>
void BRepBuilder::remove_component(const Component& component) {
    // Checks that the component is this model's before anything changes.
    modifiable<Component>(component.id());
    // A copy: the erase below destroys the stored component, and a reference into it would dangle.
    const auto id = component.component_id();
    // Relations and bindings are dropped while the component is still stored; the erase comes
    // last.
    brep_.relations_.remove_component(id);
    brep_.vertex_identifier_.unregister_component(id);
    brep_.store<Component>().erase(id.id());
}

void BRepBuilder::remove_corner(const Corner3D& corner) {
    remove_component(corner);
}
void BRepBuilder::remove_line(const Line3D& line) {
    remove_component(line);
}
void BRepBuilder::remove_surface(const Surface3D& surface) {
    remove_component(surface);
}
void BRepBuilder::remove_block(const Block3D& block) {
    remove_component(block);
}

// Only the store of the ComponentID's own type is searched, so a uuid that exists under another
// type is reported as not in the model. The stored pointer is cast to the common Component base so
// each branch of the visit returns one type.
Component& BRepBuilder::modifiable_component(const ComponentID& component,
                                             std::string_view caller) {
    auto* found = visit_component_type(component.type(), [this, &component](auto type) {
        const auto& store = brep_.store<typename decltype(type)::type>();
        const auto position = store.find(component.id());
        return position == store.end() ? nullptr
                                       : static_cast<Component*>(position->second.get());
    });
    if (found == nullptr)
        throw_error(caller, component.string() + " is not in the model");
    return *found;
}

void BRepBuilder::set_component_name(const ComponentID& component,
                                     std::string_view name) {
    modifiable_component(component, "set_component_name").name_ = std::string{name};
}

void BRepBuilder::add_relation(const Relation& relation, std::string_view caller) {
    // Both ends must be in the model before their types are checked; these calls exist only for
    // their throw.
    modifiable_component(relation.from, caller);
    modifiable_component(relation.to, caller);
    const auto from = relation.from.type().dimension();
    const auto to = relation.to.type().dimension();
    // Boundary needs dimensions one apart, e.g. line (1) bounds surface (2). Internal needs the
    // lower dimension inside a surface or block: corner (0) in surface (2) passes, corner (0) in
    // line (1) fails since 1 is below 2.
    const bool valid = relation.type == RelationType::boundary
                           ? from + 1 == to
                           : from < to && to >= ComponentType::surface().dimension();
    if (!valid) {
        throw_error(caller, "A " + std::string{relation.from.type().name()} + " cannot " +
                                (relation.type == RelationType::boundary ? "bound"
                                                                         : "lie inside") +
                                " a " + std::string{relation.to.type().name()});
    }
    brep_.relations_.add_relation(relation);
}

void BRepBuilder::add_boundary_relation(const ComponentID& boundary,
                                        const ComponentID& incident) {
    add_relation({RelationType::boundary, boundary, incident}, "add_boundary_relation");
}

void BRepBuilder::add_internal_relation(const ComponentID& internal,
                                        const ComponentID& embedding) {
    add_relation({RelationType::internal, internal, embedding}, "add_internal_relation");
}

// Only the skeleton is copied: an empty mesh of the source mesh's class, the derived uuid and the
// name, with each pair recorded in the type's mapping.
template <typename Component>
void BRepBuilder::copy_components_of_type(
    const BRep& from, ModelMapping<BijectiveMapping<uuid, uuid>>& mapping) {
    auto& type_mapping =
        mapping.mapping_or_create(Component::component_type_static().name());
    for (const auto& component : from.store<Component>()) {
        const auto& source = *component.second;
        const auto id = source.id().derived();
        add_component<Component>(
            id, create_component_mesh<Component>(source.mesh().type_name()));
        // The name is set afterwards because add_component takes none.
        modifiable<Component>(id).name_ = source.name_;
        type_mapping.map(source.id(), id);
    }
}

ModelMapping<BijectiveMapping<uuid, uuid>> BRepBuilder::copy_components(
    const BRep& from) {
    ModelMapping<BijectiveMapping<uuid, uuid>> mapping;
    copy_components_of_type<Corner3D>(from, mapping);
    copy_components_of_type<Line3D>(from, mapping);
    copy_components_of_type<Surface3D>(from, mapping);
    copy_components_of_type<Block3D>(from, mapping);
    // Looks a source component up in its type's mapping; it works only once all four types have
    // been copied, which is why relations come after the four loops.
    const auto copy_of = [&mapping](const ComponentID& component) {
        return ComponentID{
            component.type(),
            mapping.mapping(component.type().name()).in_to_out(component.id())};
    };
    for (const auto& relation : from.relations_.relations()) {
        // Added straight to the relation store, skipping add_relation's existence and type checks;
        // the ends come from the mapping, so both exist in this model.
        brep_.relations_.add_relation(
            {relation.type, copy_of(relation.from), copy_of(relation.to)});
    }
    return mapping;
}

// These forward to the model's vertex identifier, which holds all unique-vertex state.
index_t BRepBuilder::create_unique_vertices(index_t nb_unique_vertices) {
    return brep_.vertex_identifier_.create_unique_vertices(nb_unique_vertices);
}

void BRepBuilder::set_unique_vertex(const ComponentMeshVertex& component_mesh_vertex,
                                    index_t unique_vertex) {
    brep_.vertex_identifier_.set_unique_vertex(component_mesh_vertex, unique_vertex);
}

void BRepBuilder::unset_unique_vertex(const ComponentMeshVertex& component_mesh_vertex) {
    brep_.vertex_identifier_.unset_unique_vertex(component_mesh_vertex);
}

std::vector<index_t> BRepBuilder::delete_unique_vertices(
    const std::vector<bool>& to_delete) {
    return brep_.vertex_identifier_.delete_unique_vertices(to_delete);
}

std::vector<index_t> BRepBuilder::delete_isolated_unique_vertices() {
    return brep_.vertex_identifier_.delete_isolated_unique_vertices();
}

void BRepBuilder::set_point(index_t unique_vertex, const Point<3>& point) {
    // Not a structured binding: clang before 16 cannot capture one in a lambda.
    for (const auto& mesh_vertex : brep_.component_mesh_vertices(unique_vertex)) {
        const auto& component = mesh_vertex.component_id;
        const auto vertex = mesh_vertex.vertex;
        // Each bound vertex may sit in a component of any type; the visit gives
        // set_component_point the concrete class and thus its mesh type.
        visit_component_type(component.type(), [&](auto type) {
            using Type = typename decltype(type)::type;
            set_component_point(modifiable<Type>(component.id()), vertex, point);
        });
    }
}

template <typename Component>
void BRepBuilder::update_mesh(const Component& component,
                              std::unique_ptr<typename Component::MeshType> mesh,
                              UniqueVertexBindings bindings) {
    // Looked up first, so a missing component throws before the null check.
    auto& modified = modifiable<Component>(component.id());
    if (mesh == nullptr) {
        throw_error("update_mesh",
                    "No mesh given for " + component.component_id().string());
    }
    auto& identifier = brep_.vertex_identifier_;
    // Keep moves the existing bindings onto the new mesh vertex by vertex; drop unregisters the
    // component and registers it again on the new mesh, which starts unbound.
    if (bindings == UniqueVertexBindings::keep) {
        identifier.transfer_component(component.component_id(), *mesh);
    } else {
        identifier.unregister_component(component.component_id());
        identifier.register_component(component.component_id(), *mesh);
    }
    // The mesh is swapped in last, so a throw while updating the identifier leaves the old mesh in
    // place.
    modified.replace_mesh(std::move(mesh));
}

void BRepBuilder::update_corner_mesh(const Corner3D& corner,
                                     std::unique_ptr<PointSet<3>> mesh,
                                     UniqueVertexBindings bindings) {
    update_mesh(corner, std::move(mesh), bindings);
}
void BRepBuilder::update_line_mesh(const Line3D& line,
                                   std::unique_ptr<EdgedCurve<3>> mesh,
                                   UniqueVertexBindings bindings) {
    update_mesh(line, std::move(mesh), bindings);
}
void BRepBuilder::update_surface_mesh(const Surface3D& surface,
                                      std::unique_ptr<SurfaceMesh<3>> mesh,
                                      UniqueVertexBindings bindings) {
    update_mesh(surface, std::move(mesh), bindings);
}
void BRepBuilder::update_block_mesh(const Block3D& block,
                                    std::unique_ptr<SolidMesh<3>> mesh,
                                    UniqueVertexBindings bindings) {
    update_mesh(block, std::move(mesh), bindings);
}

// Lookup and the missing-uuid error come from the BRep's own accessors; only constness is removed
// here.
template <typename Component>
Component& BRepBuilder::modifiable(const uuid& id) {
    // The BRep hands out constant references to components it owns as
    // modifiable objects.
    if constexpr (std::is_same_v<Component, Corner3D>) {
        return const_cast<Corner3D&>(brep_.corner(id));
    } else if constexpr (std::is_same_v<Component, Line3D>) {
        return const_cast<Line3D&>(brep_.line(id));
    } else if constexpr (std::is_same_v<Component, Surface3D>) {
        return const_cast<Surface3D&>(brep_.surface(id));
    } else {
        return const_cast<Block3D&>(brep_.block(id));
    }
}

// Public forms of modifiable; mesh changes made through them reach the unique vertices as the
// header describes.
Corner3D& BRepBuilder::modifiable_corner(const uuid& id) {
    return modifiable<Corner3D>(id);
}
Line3D& BRepBuilder::modifiable_line(const uuid& id) {
    return modifiable<Line3D>(id);
}
Surface3D& BRepBuilder::modifiable_surface(const uuid& id) {
    return modifiable<Surface3D>(id);
}
Block3D& BRepBuilder::modifiable_block(const uuid& id) {
    return modifiable<Block3D>(id);
}

}  // namespace ostra
