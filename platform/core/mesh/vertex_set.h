#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/basic/attribute_manager.h"
#include "platform/core/basic/export.h"
#include "platform/core/geometry/bounding_box.h"
#include "platform/core/geometry/point.h"
#include "platform/core/mesh/deletion_mapping.h"

namespace ostra {

template <index_t D>
class VertexSetBuilder;

// The vertices every mesh has: their number, their named attributes, and
// their points, stored as the vertex attribute "points" (which must not be
// deleted). Meshes are modified only through their builders; all const
// member functions only read, so any number of threads may query a mesh at
// once while nobody modifies it.
template <index_t D>
class OPENOSTRA_API VertexSet {
public:
    VertexSet(const VertexSet&) = delete;
    VertexSet& operator=(const VertexSet&) = delete;
    virtual ~VertexSet() = default;

    // The mesh class's name, such as "TetrahedralSolid3D".
    virtual std::string_view type_name() const = 0;

    index_t nb_vertices() const { return nb_vertices_; }
    // Attributes may be created and written on a const mesh.
    AttributeManager& vertex_attribute_manager() const { return vertex_attributes_; }
    const Point<D>& point(index_t vertex) const { return points_->value(vertex); }
    // The points of all vertices, in vertex order (e.g. to build a search).
    std::vector<Point<D>> points() const {
        std::vector<Point<D>> result;
        result.reserve(nb_vertices_);
        for (index_t vertex = 0; vertex < nb_vertices_; ++vertex) result.push_back(point(vertex));
        return result;
    }
    BoundingBox<D> bounding_box() const {
        BoundingBox<D> box;
        for (index_t vertex = 0; vertex < nb_vertices_; ++vertex) box.add_point(point(vertex));
        return box;
    }

protected:
    VertexSet()
        : points_(vertex_attributes_.find_or_create_attribute<VariableAttribute, Point<D>>(
              "points", Point<D>{})) {}

    // Overrides also size their own per-vertex data, then call this.
    virtual void resize_vertices(index_t nb_vertices) {
        vertex_attributes_.resize(nb_vertices);
        nb_vertices_ = nb_vertices;
    }
    // Overrides check that no element uses a flagged vertex (throwing
    // OpenOstraMeshException otherwise), renumber their element vertices,
    // then call this.
    virtual void remove_vertices(const std::vector<bool>& to_delete,
                                 const std::vector<index_t>& old_to_new) {
        vertex_attributes_.delete_elements(to_delete);
        index_t nb_kept = 0;
        for (const auto target : old_to_new) nb_kept += target != NO_ID ? 1 : 0;
        nb_vertices_ = nb_kept;
    }
    // Gives the (vertex-less) mesh as many vertices as `from`, with deep
    // copies of all its vertex attributes, points included.
    void copy_vertices(const VertexSet& from) {
        resize_vertices(from.nb_vertices_);
        vertex_attributes_.copy(from.vertex_attributes_);
        points_ = vertex_attributes_.find_attribute<VariableAttribute, Point<D>>("points");
    }
    // Flags the vertices no element corner is linked to; a lone vertex set
    // has none.
    virtual std::vector<bool> isolated_vertices() const {
        return std::vector<bool>(nb_vertices_, false);
    }

private:
    friend class VertexSetBuilder<D>;

    mutable AttributeManager vertex_attributes_;
    std::shared_ptr<VariableAttribute<Point<D>>> points_;
    index_t nb_vertices_{0};
};

}  // namespace ostra
