#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/basic/uuid.h"
#include "platform/core/model/component_type.h"

namespace ostra {

class BRepBuilder;

// What every model component has: a uuid, a type and an optional name
// (empty when unnamed). Components are made and changed by a BRepBuilder.
class Component {
public:
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    const uuid& id() const { return id_.id(); }
    const ComponentID& component_id() const { return id_; }
    std::string_view name() const { return name_; }

protected:
    explicit Component(ComponentType type) : id_(type, uuid{}) {}
    ~Component() = default;

private:
    friend class BRepBuilder;

    ComponentID id_;
    std::string name_;
};

// A component that owns one mesh, of class Mesh or of a class derived from it
// (callers dynamic_cast to the storage they expect, e.g. TetrahedralSolid<3>).
template <typename Mesh>
class MeshedComponent : public Component {
public:
    using MeshType = Mesh;

    const Mesh& mesh() const { return *mesh_; }
    // For mesh builders. The BRep hands out only constant components: a
    // modifiable one comes from BRepBuilder (modifiable_corner, ...), so that
    // the model's unique vertices follow what is done to the mesh.
    Mesh& modifiable_mesh() { return *mesh_; }

protected:
    MeshedComponent(ComponentType type, std::unique_ptr<Mesh> mesh)
        : Component(type), mesh_(std::move(mesh)) {}
    ~MeshedComponent() = default;

private:
    friend class BRepBuilder;

    // Returns the previous mesh.
    std::unique_ptr<Mesh> replace_mesh(std::unique_ptr<Mesh> mesh) {
        std::swap(mesh, mesh_);
        return mesh;
    }

    std::unique_ptr<Mesh> mesh_;
};

}  // namespace ostra
