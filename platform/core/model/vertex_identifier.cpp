/*
 * Keeps a two-way map between a model's unique vertices and the vertices of its component meshes.
 * The forward direction lives in an Attribute stored on each registered component mesh, holding
 * one unique vertex, or NO_ID, per mesh vertex; the reverse direction is component_vertices_, one
 * list of component mesh vertices per unique vertex. set_unique_vertex, unset_unique_vertex and
 * delete_unique_vertices update both sides together, and when a mesh remaps its vertices the
 * attribute first rewrites the reverse lists through remap_component, then its own values. A
 * component must be registered before any of its vertices can be bound or queried.
 */
#include "platform/core/model/vertex_identifier.h"

#include <algorithm>
#include <string>

#include "absl/container/flat_hash_map.h"
#include "absl/types/span.h"
#include "platform/core/basic/attribute.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/mesh/deletion_mapping.h"

namespace ostra {
namespace {

// Messages read "[VertexIdentifier::<caller>] <message>" under the "Model" library.
[[noreturn]] void throw_error(std::string_view caller, const std::string& message) {
    throw OpenOstraPlatformException(
        "Model", "[VertexIdentifier::" + std::string{caller} + "] " + message);
}

// Removes every equal entry, so a value listed twice goes in one call.
void erase_component_mesh_vertex(ComponentMeshVertices& list,
                                 const ComponentMeshVertex& value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

// Holds both directions of the map; each public method of VertexIdentifier forwards to it.
class VertexIdentifier::Impl {
public:
    // The forward map of one component mesh (see the class comment).
    class Attribute final : public AttributeBase {
    public:
        Attribute(const ComponentID& component, Impl& table)
            : component_(component), table_(&table) {}

        const ComponentID& component() const { return component_; }
        // No range check here: callers check the vertex first through Impl::attribute or take it
        // from the reverse lists.
        index_t value(index_t vertex) const { return values_[vertex]; }
        void set_value(index_t vertex, index_t unique_vertex) {
            values_[vertex] = unique_vertex;
        }
        absl::Span<const index_t> values() const { return values_; }
        // After this, remaps no longer touch the table.
        void detach() { table_ = nullptr; }

        index_t nb_elements() const override {
            return static_cast<index_t>(values_.size());
        }
        std::string value_type_name() const override { return typeid(index_t).name(); }

    protected:
        // New vertices start unbound; values_ changes size only here and in remap, and
        // Impl::attribute checks vertices against that size.
        void resize(index_t nb_elements) override { values_.resize(nb_elements, NO_ID); }
        // The table is rewritten first, while values_ still holds each old vertex's unique vertex,
        // since remap_component uses those to find the lists to edit. Example: values {5, 7, 5}
        // and old_to_new {0, NO_ID, 1} touch lists 5 and 7; list 5 ends with (c, 0) and (c, 1),
        // list 7 loses (c, 1), and values_ becomes {5, 5}.
        void remap(const std::vector<index_t>& old_to_new,
                   index_t new_nb_elements) override {
            if (table_ != nullptr)
                table_->remap_component(component_, values_, old_to_new);
            // Vertices mapped to NO_ID are dropped; new slots that no old vertex maps to stay
            // NO_ID.
            std::vector<index_t> remapped(new_nb_elements, NO_ID);
            for (index_t vertex = 0; vertex < old_to_new.size(); ++vertex) {
                if (old_to_new[vertex] != NO_ID)
                    remapped[old_to_new[vertex]] = values_[vertex];
            }
            values_ = std::move(remapped);
        }
        // The copy is a plain VariableAttribute<index_t> with default NO_ID holding the same
        // values, not an Attribute, so a cloned mesh carries the values without being tied to the
        // table.
        std::shared_ptr<AttributeBase> clone() const override {
            auto copy =
                std::make_shared<VariableAttribute<index_t>>(NO_ID, nb_elements());
            for (index_t vertex = 0; vertex < nb_elements(); ++vertex) {
                copy->set_value(vertex, values_[vertex]);
            }
            return copy;
        }

    private:
        ComponentID component_;
        Impl* table_;
        std::vector<index_t> values_;
    };

    // One per registered component: the mesh currently holding the attribute, which
    // transfer_component changes, and the attribute shared with that mesh's attribute manager.
    struct Registration {
        const VertexSet<3>* mesh;
        std::shared_ptr<Attribute> attribute;
    };

    // component_vertices_ has one entry per unique vertex, so its size is the count.
    index_t nb_unique_vertices() const {
        return static_cast<index_t>(component_vertices_.size());
    }

    const ComponentMeshVertices& bound(index_t unique_vertex,
                                       std::string_view caller) const {
        check_unique_vertex(unique_vertex, caller);
        return component_vertices_[unique_vertex];
    }
    void check_unique_vertex(index_t unique_vertex, std::string_view caller) const {
        if (unique_vertex >= nb_unique_vertices()) {
            throw_error(caller, "No unique vertex " + std::to_string(unique_vertex) +
                                    " (there are " +
                                    std::to_string(nb_unique_vertices()) + ")");
        }
    }

    // Throws unless the component is registered.
    template <typename Self>
    static auto& registration_of(Self& self, const ComponentID& component,
                                 std::string_view caller) {
        // Looked up by uuid, then the full ComponentID kept by the attribute must match, so the
        // same uuid with another type is reported as not in the model. The template serves both
        // the const and the non-const registration.
        const auto found = self.components_.find(component.id());
        if (found == self.components_.end() ||
            found->second.attribute->component() != component) {
            throw_error(caller, component.string() + " is not in the model");
        }
        return found->second;
    }

    const Registration& registration(const ComponentID& component,
                                     std::string_view caller) const {
        return registration_of(*this, component, caller);
    }
    Registration& registration(const ComponentID& component, std::string_view caller) {
        return registration_of(*this, component, caller);
    }
    // The component's attribute, after checking that its mesh has the vertex.
    Attribute& attribute(const ComponentMeshVertex& component_mesh_vertex,
                         std::string_view caller) const {
        // The range check uses the attribute's own size; the method can be const because the
        // attribute is reached through a shared pointer.
        auto& attribute =
            *registration(component_mesh_vertex.component_id, caller).attribute;
        if (component_mesh_vertex.vertex >= attribute.nb_elements()) {
            throw_error(caller, component_mesh_vertex.component_id.string() +
                                    " has no vertex " +
                                    std::to_string(component_mesh_vertex.vertex));
        }
        return attribute;
    }

    void register_component(const ComponentID& component, const VertexSet<3>& mesh) {
        // Keyed by uuid alone, so a second component with the same uuid is refused whatever its
        // type.
        if (components_.contains(component.id())) {
            throw_error("register_component",
                        component.string() + " is registered already");
        }
        // The attribute starts with no entries; a vertex can be bound only once resize has given
        // the attribute that many.
        auto attribute = std::make_shared<Attribute>(component, *this);
        auto& attributes = mesh.vertex_attribute_manager();
        // Any attribute already stored under this name on the mesh is dropped before the new one
        // takes its place.
        attributes.delete_attribute(attribute_name());
        attributes.register_attribute(attribute_name(), attribute);
        components_.emplace(component.id(), Registration{&mesh, std::move(attribute)});
    }

    void unregister_component(const ComponentID& component) {
        const auto found = components_.find(component.id());
        // Unregistering an unknown component does nothing.
        if (found == components_.end()) return;
        auto& [mesh, attribute] = found->second;
        const auto values = attribute->values();
        // Only the lists of bound vertices are edited; afterwards no reverse list mentions the
        // component.
        for (index_t vertex = 0; vertex < values.size(); ++vertex) {
            if (values[vertex] == NO_ID) continue;
            erase_component_mesh_vertex(component_vertices_[values[vertex]],
                                        {component, vertex});
        }
        // The attribute may still be held elsewhere through its shared pointer; detaching keeps
        // its later remaps from editing this table.
        attribute->detach();
        mesh->vertex_attribute_manager().delete_attribute(attribute_name());
        // Erased last, since `mesh` and `attribute` are references into this entry.
        components_.erase(found);
    }

    void transfer_component(const ComponentID& component, const VertexSet<3>& mesh) {
        auto& registered = registration(component, "transfer_component");
        // The attribute moves as is, so vertex i of the new mesh takes the binding of vertex i of
        // the old one; the counts must therefore match.
        if (mesh.nb_vertices() != registered.mesh->nb_vertices()) {
            throw_error("transfer_component",
                        "The new mesh of " + component.string() + " has " +
                            std::to_string(mesh.nb_vertices()) + " vertices instead of " +
                            std::to_string(registered.mesh->nb_vertices()));
        }
        // Removed from the old mesh so its remaps no longer reach the table; any attribute of that
        // name on the new mesh is replaced.
        registered.mesh->vertex_attribute_manager().delete_attribute(attribute_name());
        mesh.vertex_attribute_manager().delete_attribute(attribute_name());
        mesh.vertex_attribute_manager().register_attribute(attribute_name(),
                                                           registered.attribute);
        registered.mesh = &mesh;
    }

    // Appends empty lists and returns the first new index: with 10 unique vertices, creating 4
    // returns 10 and adds 10 to 13.
    index_t create_unique_vertices(index_t nb_unique_vertices) {
        const auto first = this->nb_unique_vertices();
        component_vertices_.resize(first + nb_unique_vertices);
        return first;
    }

    void set_unique_vertex(const ComponentMeshVertex& component_mesh_vertex,
                           index_t unique_vertex) {
        // Both the unique vertex and the component mesh vertex are checked before anything
        // changes, so a failing call leaves both maps as they were.
        check_unique_vertex(unique_vertex, "set_unique_vertex");
        auto& attribute = this->attribute(component_mesh_vertex, "set_unique_vertex");
        const auto previous = attribute.value(component_mesh_vertex.vertex);
        // Rebinding to the same unique vertex is a no-op, so its list keeps its order and gets no
        // duplicate.
        if (previous == unique_vertex) return;
        if (previous != NO_ID) {
            erase_component_mesh_vertex(component_vertices_[previous],
                                        component_mesh_vertex);
        }
        // A rebound vertex leaves its old list and is appended at the end of the new one.
        component_vertices_[unique_vertex].push_back(component_mesh_vertex);
        attribute.set_value(component_mesh_vertex.vertex, unique_vertex);
    }

    void unset_unique_vertex(const ComponentMeshVertex& component_mesh_vertex) {
        auto& attribute = this->attribute(component_mesh_vertex, "unset_unique_vertex");
        const auto previous = attribute.value(component_mesh_vertex.vertex);
        // Unsetting an unbound vertex does nothing.
        if (previous == NO_ID) return;
        erase_component_mesh_vertex(component_vertices_[previous], component_mesh_vertex);
        attribute.set_value(component_mesh_vertex.vertex, NO_ID);
    }

    std::vector<index_t> delete_unique_vertices(const std::vector<bool>& to_delete) {
        // old_to_new gives each unique vertex's new index, or NO_ID when it is deleted.
        const auto old_to_new = deletion_mapping(
            to_delete, nb_unique_vertices(), "VertexIdentifier::delete_unique_vertices");
        for (index_t unique_vertex = 0; unique_vertex < nb_unique_vertices();
             ++unique_vertex) {
            const auto target = old_to_new[unique_vertex];
            // Unique vertices that keep their index keep their list and forward values untouched.
            if (target == unique_vertex) continue;
            auto& list = component_vertices_[unique_vertex];
            // Each component mesh vertex bound to this unique vertex takes its new index, or NO_ID
            // when it is deleted, so deletion unbinds them.
            for (const auto& component_mesh_vertex : list) {
                components_.at(component_mesh_vertex.component_id.id())
                    .attribute->set_value(component_mesh_vertex.vertex, target);
            }
            // The list moves to its new slot and the old slot is cleared; a deleted unique
            // vertex's list is just emptied.
            if (target != NO_ID) component_vertices_[target] = std::move(list);
            list.clear();
        }
        // Shrinks to the number of entries not marked in to_delete: if old_to_new is {0, NO_ID,
        // 1}, list 2 has moved to slot 1 and the table goes from 3 lists to 2.
        component_vertices_.resize(static_cast<std::size_t>(
            std::count(to_delete.begin(), to_delete.end(), false)));
        return old_to_new;
    }

    // A unique vertex is isolated when no component mesh vertex is bound to it.
    std::vector<bool> isolated_unique_vertices() const {
        std::vector<bool> isolated(nb_unique_vertices());
        for (index_t unique_vertex = 0; unique_vertex < nb_unique_vertices();
             ++unique_vertex) {
            isolated[unique_vertex] = component_vertices_[unique_vertex].empty();
        }
        return isolated;
    }

private:
    // Called by a component's attribute before its mesh's vertices move:
    // rewrites the component's entries in the reverse map, dropping those of
    // removed vertices, each list keeping its order.
    void remap_component(const ComponentID& component,
                         absl::Span<const index_t> unique_vertices,
                         const std::vector<index_t>& old_to_new) {
        // Each affected list is visited once, even when several mesh vertices map to the same
        // unique vertex.
        std::vector<index_t> touched;
        for (const auto unique_vertex : unique_vertices) {
            if (unique_vertex != NO_ID) touched.push_back(unique_vertex);
        }
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        for (const auto unique_vertex : touched) {
            auto& list = component_vertices_[unique_vertex];
            for (auto& component_mesh_vertex : list) {
                if (component_mesh_vertex.component_id != component) continue;
                // Entries past the end of old_to_new are treated as removed.
                component_mesh_vertex.vertex =
                    component_mesh_vertex.vertex < old_to_new.size()
                        ? old_to_new[component_mesh_vertex.vertex]
                        : NO_ID;
            }
            // Only this component's removed entries go; other components' entries and the list
            // order stay as they were.
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&component](const ComponentMeshVertex& value) {
                                          return value.component_id == component &&
                                                 value.vertex == NO_ID;
                                      }),
                       list.end());
        }
    }

    // Reverse map, indexed by unique vertex; each list holds the component mesh vertices bound to
    // it, in binding order.
    std::vector<ComponentMeshVertices> component_vertices_;
    absl::flat_hash_map<uuid, Registration> components_;
};

VertexIdentifier::VertexIdentifier() : impl_(std::make_unique<Impl>()) {}
VertexIdentifier::VertexIdentifier(VertexIdentifier&&) noexcept = default;
VertexIdentifier& VertexIdentifier::operator=(VertexIdentifier&&) noexcept = default;
VertexIdentifier::~VertexIdentifier() = default;

index_t VertexIdentifier::nb_unique_vertices() const {
    return impl_->nb_unique_vertices();
}

index_t VertexIdentifier::unique_vertex(
    const ComponentMeshVertex& component_mesh_vertex) const {
    // Throws if the component is not registered or has no such vertex; returns NO_ID for a vertex
    // that is not bound.
    return impl_->attribute(component_mesh_vertex, "unique_vertex")
        .value(component_mesh_vertex.vertex);
}

const ComponentMeshVertices& VertexIdentifier::component_mesh_vertices(
    index_t unique_vertex) const {
    // Returns a reference into the table, valid until the bindings or the unique vertices next
    // change.
    return impl_->bound(unique_vertex, "component_mesh_vertices");
}

ComponentMeshVertices VertexIdentifier::component_mesh_vertices(
    index_t unique_vertex, const ComponentType& type) const {
    ComponentMeshVertices result;
    for (const auto& value : impl_->bound(unique_vertex, "component_mesh_vertices")) {
        // Copies the matching entries, keeping list order.
        if (value.component_id.type() == type) result.push_back(value);
    }
    return result;
}

// A component mesh may bind several of its vertices to one unique vertex, so all of them are
// returned, in list order.
absl::InlinedVector<index_t, 1> VertexIdentifier::component_mesh_vertices(
    index_t unique_vertex, const uuid& component) const {
    absl::InlinedVector<index_t, 1> result;
    for (const auto& value : impl_->bound(unique_vertex, "component_mesh_vertices")) {
        if (value.component_id.id() == component) result.push_back(value.vertex);
    }
    return result;
}

bool VertexIdentifier::has_component_mesh_vertices(index_t unique_vertex,
                                                   const ComponentType& type) const {
    const auto& values = impl_->bound(unique_vertex, "has_component_mesh_vertices");
    // Stops at the first entry of that type.
    return std::any_of(values.begin(), values.end(),
                       [&type](const ComponentMeshVertex& value) {
                           return value.component_id.type() == type;
                       });
}

bool VertexIdentifier::has_component_mesh_vertices(index_t unique_vertex,
                                                   const uuid& component) const {
    const auto& values = impl_->bound(unique_vertex, "has_component_mesh_vertices");
    return std::any_of(values.begin(), values.end(),
                       [&component](const ComponentMeshVertex& value) {
                           return value.component_id.id() == component;
                       });
}

absl::Span<const index_t> VertexIdentifier::component_unique_vertices(
    const ComponentID& component) const {
    // One entry per mesh vertex, NO_ID where unbound; the span points into the attribute and
    // follows its changes.
    return impl_->registration(component, "component_unique_vertices")
        .attribute->values();
}

void VertexIdentifier::register_component(const ComponentID& component,
                                          const VertexSet<3>& mesh) {
    impl_->register_component(component, mesh);
}

void VertexIdentifier::unregister_component(const ComponentID& component) {
    impl_->unregister_component(component);
}

void VertexIdentifier::transfer_component(const ComponentID& component,
                                          const VertexSet<3>& mesh) {
    impl_->transfer_component(component, mesh);
}

index_t VertexIdentifier::create_unique_vertices(index_t nb_unique_vertices) {
    return impl_->create_unique_vertices(nb_unique_vertices);
}

void VertexIdentifier::set_unique_vertex(const ComponentMeshVertex& component_mesh_vertex,
                                         index_t unique_vertex) {
    impl_->set_unique_vertex(component_mesh_vertex, unique_vertex);
}

void VertexIdentifier::unset_unique_vertex(
    const ComponentMeshVertex& component_mesh_vertex) {
    impl_->unset_unique_vertex(component_mesh_vertex);
}

std::vector<index_t> VertexIdentifier::delete_unique_vertices(
    const std::vector<bool>& to_delete) {
    return impl_->delete_unique_vertices(to_delete);
}

std::vector<index_t> VertexIdentifier::delete_isolated_unique_vertices() {
    // Deletes every unique vertex with no component mesh vertex bound to it, returning the
    // old-to-new mapping.
    return impl_->delete_unique_vertices(impl_->isolated_unique_vertices());
}

}  // namespace ostra
