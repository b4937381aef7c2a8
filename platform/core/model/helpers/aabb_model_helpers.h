#pragma once

#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/aabb_tree.h"
#include "platform/core/model/brep.h"

namespace ostra {

// A tree over a mesh's elements: element i of the tree is edge, polygon or
// polyhedron i of the mesh, with its vertices' bounding box.
OPENOSTRA_API AABBTree3D create_aabb_tree(const EdgedCurve<3>& mesh);
OPENOSTRA_API AABBTree3D create_aabb_tree(const SurfaceMesh<3>& mesh);
OPENOSTRA_API AABBTree3D create_aabb_tree(const SolidMesh<3>& mesh);

// Trees over the components of one type of a model: element i of
// `components_tree` is components[i], the i-th component in model order,
// with its mesh's bounding box (empty for an empty mesh), and mesh_trees[i]
// is create_aabb_tree of its mesh.
struct ComponentMeshesAABBTrees {
    AABBTree3D components_tree;
    std::vector<uuid> components;
    std::vector<AABBTree3D> mesh_trees;
};

OPENOSTRA_API ComponentMeshesAABBTrees create_line_meshes_aabb_trees(const BRep& model);
OPENOSTRA_API ComponentMeshesAABBTrees
create_surface_meshes_aabb_trees(const BRep& model);

}  // namespace ostra
