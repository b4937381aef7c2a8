#pragma once

#include <string>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/mesh_exception.h"
#include "platform/core/mesh/vertex_set.h"

namespace ostra {

// Creates, moves and deletes the vertices of a mesh it refers to (the mesh
// must outlive it).
template <index_t D>
class OPENOSTRA_API VertexSetBuilder {
public:
    VertexSetBuilder(const VertexSetBuilder&) = delete;
    VertexSetBuilder& operator=(const VertexSetBuilder&) = delete;
    virtual ~VertexSetBuilder() = default;

    // Returns the index of the first new vertex; new points are the origin.
    index_t create_vertices(index_t nb_vertices) {
        const auto first = mesh_.nb_vertices();
        mesh_.resize_vertices(first + nb_vertices);
        return first;
    }
    index_t create_vertex() { return create_vertices(1); }
    index_t create_point(const Point<D>& point) {
        const auto vertex = create_vertex();
        mesh_.points_->set_value(vertex, point);
        return vertex;
    }
    // Throws OpenOstraMeshException when the vertex does not exist.
    void set_point(index_t vertex, const Point<D>& point) {
        if (vertex >= mesh_.nb_vertices()) {
            detail::throw_mesh_exception("[VertexSetBuilder::set_point] No vertex " +
                                         std::to_string(vertex));
        }
        mesh_.points_->set_value(vertex, point);
    }

    // Removes the flagged vertices (one flag per vertex) in one compaction;
    // returns the old-to-new mapping, NO_ID for removed vertices. Throws
    // OpenOstraMeshException when a flagged vertex is still used by an
    // element.
    std::vector<index_t> delete_vertices(const std::vector<bool>& to_delete) {
        auto old_to_new = deletion_mapping(to_delete, mesh_.nb_vertices(),
                                           "VertexSetBuilder::delete_vertices");
        mesh_.remove_vertices(to_delete, old_to_new);
        return old_to_new;
    }
    // Removes the vertices to which no element corner is linked.
    std::vector<index_t> delete_isolated_vertices() {
        return delete_vertices(mesh_.isolated_vertices());
    }

protected:
    explicit VertexSetBuilder(VertexSet<D>& mesh) : mesh_(mesh) {}

    // Gives the empty mesh the vertices and vertex attributes of `from`.
    // Throws OpenOstraMeshException, naming `builder`, when the mesh has
    // vertices already.
    void copy_vertices(const VertexSet<D>& from, std::string_view builder) {
        if (mesh_.nb_vertices() != 0) {
            detail::throw_mesh_exception("[" + std::string{builder} +
                                         "::copy] The mesh must be empty");
        }
        mesh_.copy_vertices(from);
    }

private:
    VertexSet<D>& mesh_;
};

}  // namespace ostra
