/*
 * Maps type names to functions that create a mesh of a class and a builder for such a mesh, so
 * both can be made from a name known only at run time. A fixed table of six classes is searched by
 * name. create_builder looks up the mesh's own type_name and downcasts the mesh to the concrete
 * class before calling that class's builder factory. The typed create_builder overloads then check
 * that the returned builder belongs to the requested family, and throw if it does not.
 */
#include "platform/core/mesh/mesh_factory.h"

#include <array>
#include <functional>

#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/core/mesh/polygonal_surface_builder.h"
#include "platform/core/mesh/tetrahedral_solid_builder.h"
#include "platform/core/mesh/triangulated_surface_builder.h"

namespace ostra {
namespace {

// One registered class: its name and two captureless lambdas converted to function pointers.
struct MeshClass {
    std::string_view type_name;
    std::unique_ptr<VertexSet<3>> (*create_mesh)();
    std::unique_ptr<VertexSetBuilder<3>> (*create_builder)(VertexSet<3>&);
};

template <typename Mesh, typename Builder>
MeshClass mesh_class() {
    return {Mesh::type_name_static(),
            [] { return std::unique_ptr<VertexSet<3>>{Mesh::create()}; },
            [](VertexSet<3>& mesh) {
                // A dynamic_cast to a reference throws std::bad_cast, instead of yielding null,
                // when the mesh is not a Mesh.
                return std::unique_ptr<VertexSetBuilder<3>>{
                    Builder::create(dynamic_cast<Mesh&>(mesh))};
            }};
}

const std::array<MeshClass, 6>& mesh_classes() {
    // Built once, on the first call, even when first calls happen at the same time.
    static const std::array<MeshClass, 6> classes{
        mesh_class<PointSet<3>, PointSetBuilder<3>>(),
        mesh_class<EdgedCurve<3>, EdgedCurveBuilder<3>>(),
        mesh_class<TriangulatedSurface<3>, TriangulatedSurfaceBuilder<3>>(),
        mesh_class<PolygonalSurface<3>, PolygonalSurfaceBuilder<3>>(),
        mesh_class<TetrahedralSolid<3>, TetrahedralSolidBuilder<3>>(),
        mesh_class<HybridSolid<3>, HybridSolidBuilder<3>>()};
    return classes;
}

// Linear search over the six entries; returns null when no class has the name.
const MeshClass* find_class(std::string_view type_name) {
    for (const auto& mesh_class : mesh_classes()) {
        if (mesh_class.type_name == type_name) return &mesh_class;
    }
    return nullptr;
}

template <typename Builder>
std::unique_ptr<Builder> typed_builder(VertexSet<3>& mesh) {
    auto builder = create_builder(mesh);
    // Null when the concrete builder does not derive from Builder; the unique_ptr still owns it
    // and frees it as the exception leaves.
    auto* typed = dynamic_cast<Builder*>(builder.get());
    if (typed == nullptr) {
        detail::throw_mesh_exception("Cannot create mesh builder with key: " +
                                     std::string{mesh.type_name()});
    }
    // Ownership passes from the base pointer to the typed one only after the check, so exactly one
    // pointer owns the builder at every step.
    builder.release();
    return std::unique_ptr<Builder>{typed};
}

}  // namespace

std::unique_ptr<VertexSet<3>> create_mesh(std::string_view type_name) {
    const auto* found = find_class(type_name);
    if (found == nullptr) {
        detail::throw_mesh_exception("Cannot create mesh with key: " +
                                     std::string{type_name});
    }
    return found->create_mesh();
}

// Uses the mesh's dynamic type name, so a base-class reference still gets the concrete class's
// builder.
std::unique_ptr<VertexSetBuilder<3>> create_builder(VertexSet<3>& mesh) {
    const auto* found = find_class(mesh.type_name());
    if (found == nullptr) {
        detail::throw_mesh_exception("Cannot create mesh builder with key: " +
                                     std::string{mesh.type_name()});
    }
    return found->create_builder(mesh);
}

std::unique_ptr<PointSetBuilder<3>> create_builder(PointSet<3>& mesh) {
    return typed_builder<PointSetBuilder<3>>(mesh);
}

std::unique_ptr<EdgedCurveBuilder<3>> create_builder(EdgedCurve<3>& mesh) {
    return typed_builder<EdgedCurveBuilder<3>>(mesh);
}

std::unique_ptr<SurfaceMeshBuilder<3>> create_builder(SurfaceMesh<3>& mesh) {
    return typed_builder<SurfaceMeshBuilder<3>>(mesh);
}

std::unique_ptr<SolidMeshBuilder<3>> create_builder(SolidMesh<3>& mesh) {
    return typed_builder<SolidMeshBuilder<3>>(mesh);
}

}  // namespace ostra
