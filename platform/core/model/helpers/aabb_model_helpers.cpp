/*
 * Builds axis-aligned bounding box trees over the elements of a mesh and over a model's line or
 * surface components. Each element gets the box of its vertices' points, and the boxes go to
 * AABBTree3D in element order, so tree element i is mesh element i. The per-component helper
 * builds each component's mesh tree first. It then reuses that tree's bounding box as the
 * component's box in the top-level tree.
 */
#include "platform/core/model/helpers/aabb_model_helpers.h"

namespace ostra {
namespace {

template <typename Vertices>
BoundingBox3D vertices_box(const VertexSet<3>& mesh, const Vertices& vertices) {
    // Each point grows the box; an element with no vertices gives the box as default-constructed.
    BoundingBox3D box;
    for (const auto vertex : vertices) box.add_point(mesh.point(vertex));
    return box;
}

// `vertices(element)` gives an element's vertices.
template <typename Vertices>
AABBTree3D element_tree(const VertexSet<3>& mesh, index_t nb_elements,
                        const Vertices& vertices) {
    std::vector<BoundingBox3D> boxes;
    // Boxes are pushed in element order, so index i of the vector, and of the tree, is element i.
    boxes.reserve(nb_elements);
    for (index_t element = 0; element < nb_elements; ++element) {
        boxes.push_back(vertices_box(mesh, vertices(element)));
    }
    return AABBTree3D{boxes};
}

template <typename Range>
ComponentMeshesAABBTrees component_meshes_trees(const Range& components) {
    ComponentMeshesAABBTrees trees;
    std::vector<BoundingBox3D> boxes;
    for (const auto& component : components) {
        trees.components.push_back(component.id());
        trees.mesh_trees.push_back(create_aabb_tree(component.mesh()));
        // Taking the box from the mesh tree just built avoids a second pass over the vertices. The
        // three vectors grow together, so index i is component i in all of them.
        boxes.push_back(trees.mesh_trees.back().bounding_box());
    }
    trees.components_tree = AABBTree3D{boxes};
    return trees;
}

}  // namespace

AABBTree3D create_aabb_tree(const EdgedCurve<3>& mesh) {
    return element_tree(mesh, mesh.nb_edges(),
                        [&mesh](index_t edge) { return mesh.edge_vertices(edge); });
}

AABBTree3D create_aabb_tree(const SurfaceMesh<3>& mesh) {
    return element_tree(mesh, mesh.nb_polygons(), [&mesh](index_t polygon) {
        return mesh.polygon_vertices(polygon);
    });
}

AABBTree3D create_aabb_tree(const SolidMesh<3>& mesh) {
    return element_tree(mesh, mesh.nb_polyhedra(), [&mesh](index_t polyhedron) {
        return mesh.polyhedron_vertices(polyhedron);
    });
}

ComponentMeshesAABBTrees create_line_meshes_aabb_trees(const BRep& model) {
    return component_meshes_trees(model.lines());
}

ComponentMeshesAABBTrees create_surface_meshes_aabb_trees(const BRep& model) {
    return component_meshes_trees(model.surfaces());
}

}  // namespace ostra
