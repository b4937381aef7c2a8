/*
 * Declares the model class, built from four component stores, a relation graph and a vertex
 * identifier. Relation queries ask the graph for the component ids linked to one component, then
 * wrap them in a range over the store of the expected type through the private related and store
 * helpers, which pick the store by type at compile time. Unique vertex queries forward unchanged
 * to the vertex identifier. BRepBuilder, a friend, reaches the private stores, graph and
 * identifier to fill them.
 */
#pragma once

#include <type_traits>

#include "platform/core/basic/export.h"
#include "platform/core/model/block.h"
#include "platform/core/model/component_mesh_vertex.h"
#include "platform/core/model/component_range.h"
#include "platform/core/model/corner.h"
#include "platform/core/model/line.h"
#include "platform/core/model/relation_graph.h"
#include "platform/core/model/surface.h"
#include "platform/core/model/vertex_identifier.h"

namespace ostra {

// A boundary-representation model: corners, lines, surfaces and blocks, each
// owning its mesh, kept by uuid in insertion order; the relations between
// them (a line is bounded by corners, a surface by lines, a block by
// surfaces; lines lie inside surfaces or blocks, surfaces inside blocks,
// corners inside surfaces or blocks); and the unique vertices that tie the
// component mesh vertices standing at one place together.
//
// Only constant access: a BRepBuilder makes every change. Queries only read
// and may run from several threads at once. Movable, not copyable.
class OPENOSTRA_API BRep {
public:
    BRep();
    BRep(BRep&&) noexcept;
    BRep& operator=(BRep&&) noexcept;
    ~BRep();

    // Counts cast the store size to index_t; each count is the length of the matching range below.
    index_t nb_corners() const { return static_cast<index_t>(corners_.size()); }
    index_t nb_lines() const { return static_cast<index_t>(lines_.size()); }
    index_t nb_surfaces() const { return static_cast<index_t>(surfaces_.size()); }
    index_t nb_blocks() const { return static_cast<index_t>(blocks_.size()); }

    // Each throws OpenOstraException when the model has no such component.
    const Corner3D& corner(const uuid& id) const;
    const Line3D& line(const uuid& id) const;
    const Surface3D& surface(const uuid& id) const;
    const Block3D& block(const uuid& id) const;

    // In insertion order.
    ComponentRange<Corner3D> corners() const {
        return ComponentRange<Corner3D>{corners_};
    }
    ComponentRange<Line3D> lines() const { return ComponentRange<Line3D>{lines_}; }
    ComponentRange<Surface3D> surfaces() const {
        return ComponentRange<Surface3D>{surfaces_};
    }
    ComponentRange<Block3D> blocks() const { return ComponentRange<Block3D>{blocks_}; }

    // Related components, each range in the order the relations were added.
    RelatedComponentRange<Corner3D> boundaries(const Line3D& line) const {
        // The graph gives ids only; related resolves each one against the corner store, so a
        // line's boundaries come back as Corner3D objects.
        return related<Corner3D>(relations_.boundaries(line.component_id()));
    }
    RelatedComponentRange<Line3D> boundaries(const Surface3D& surface) const {
        return related<Line3D>(relations_.boundaries(surface.component_id()));
    }
    RelatedComponentRange<Surface3D> boundaries(const Block3D& block) const {
        return related<Surface3D>(relations_.boundaries(block.component_id()));
    }
    // Incidences run the boundary relation the other way: the lines that have this corner as a
    // boundary.
    RelatedComponentRange<Line3D> incidences(const Corner3D& corner) const {
        return related<Line3D>(relations_.incidences(corner.component_id()));
    }
    RelatedComponentRange<Surface3D> incidences(const Line3D& line) const {
        return related<Surface3D>(relations_.incidences(line.component_id()));
    }
    RelatedComponentRange<Block3D> incidences(const Surface3D& surface) const {
        return related<Block3D>(relations_.incidences(surface.component_id()));
    }
    // Internal components lie inside the given one without bounding it; the embedding queries
    // below run the same relation from the inner side.
    RelatedComponentRange<Corner3D> internal_corners(const Surface3D& surface) const {
        return related<Corner3D>(relations_.internals(surface.component_id()));
    }
    RelatedComponentRange<Corner3D> internal_corners(const Block3D& block) const {
        return related<Corner3D>(relations_.internals(block.component_id()));
    }
    RelatedComponentRange<Line3D> internal_lines(const Surface3D& surface) const {
        return related<Line3D>(relations_.internals(surface.component_id()));
    }
    RelatedComponentRange<Line3D> internal_lines(const Block3D& block) const {
        return related<Line3D>(relations_.internals(block.component_id()));
    }
    RelatedComponentRange<Surface3D> internal_surfaces(const Block3D& block) const {
        return related<Surface3D>(relations_.internals(block.component_id()));
    }
    // A corner or line may be embedded in surfaces and in blocks, so each has two embedding
    // queries, one per store.
    RelatedComponentRange<Surface3D> embedding_surfaces(const Corner3D& corner) const {
        return related<Surface3D>(relations_.embeddings(corner.component_id()));
    }
    RelatedComponentRange<Surface3D> embedding_surfaces(const Line3D& line) const {
        return related<Surface3D>(relations_.embeddings(line.component_id()));
    }
    RelatedComponentRange<Block3D> embedding_blocks(const Corner3D& corner) const {
        return related<Block3D>(relations_.embeddings(corner.component_id()));
    }
    RelatedComponentRange<Block3D> embedding_blocks(const Line3D& line) const {
        return related<Block3D>(relations_.embeddings(line.component_id()));
    }
    RelatedComponentRange<Block3D> embedding_blocks(const Surface3D& surface) const {
        return related<Block3D>(relations_.embeddings(surface.component_id()));
    }
    // Relations are directed from the boundary to the incident component, so swapping the two
    // arguments asks a different question.
    bool is_boundary(const ComponentID& boundary, const ComponentID& incident) const {
        return relations_.has_relation({RelationType::boundary, boundary, incident});
    }
    // Directed from the inner component to the one that embeds it, in the same order as
    // is_internal's arguments.
    bool is_internal(const ComponentID& internal, const ComponentID& embedding) const {
        return relations_.has_relation({RelationType::internal, internal, embedding});
    }
    // Raw graph, for callers that need relation types and ids rather than resolved components.
    const RelationGraph& relations() const { return relations_; }

    // Unique vertices (see VertexIdentifier, whose errors these raise).
    const VertexIdentifier& vertex_identifier() const { return vertex_identifier_; }
    index_t nb_unique_vertices() const { return vertex_identifier_.nb_unique_vertices(); }
    index_t unique_vertex(const ComponentMeshVertex& component_mesh_vertex) const {
        return vertex_identifier_.unique_vertex(component_mesh_vertex);
    }
    // Returns the identifier's own list by reference, while the filtered overloads below build a
    // new container by value.
    const ComponentMeshVertices& component_mesh_vertices(index_t unique_vertex) const {
        return vertex_identifier_.component_mesh_vertices(unique_vertex);
    }
    // Only the entries whose component has the given type.
    ComponentMeshVertices component_mesh_vertices(index_t unique_vertex,
                                                  const ComponentType& type) const {
        return vertex_identifier_.component_mesh_vertices(unique_vertex, type);
    }
    // Indices of the component's mesh vertices standing at this unique vertex; there may be more
    // than one, and the inline storage is sized for one.
    absl::InlinedVector<index_t, 1> component_mesh_vertices(index_t unique_vertex,
                                                            const uuid& component) const {
        return vertex_identifier_.component_mesh_vertices(unique_vertex, component);
    }
    // Same filters as above, but only whether any entry matches.
    bool has_component_mesh_vertices(index_t unique_vertex,
                                     const ComponentType& type) const {
        return vertex_identifier_.has_component_mesh_vertices(unique_vertex, type);
    }
    bool has_component_mesh_vertices(index_t unique_vertex, const uuid& component) const {
        return vertex_identifier_.has_component_mesh_vertices(unique_vertex, component);
    }

private:
    friend class BRepBuilder;

    // Each branch of the if constexpr chain returns a different member, and the static_assert
    // makes any type other than the four component types a compile error instead of falling
    // through to blocks_.
    template <typename Component>
    const ComponentStore<Component>& store() const {
        if constexpr (std::is_same_v<Component, Corner3D>) {
            return corners_;
        } else if constexpr (std::is_same_v<Component, Line3D>) {
            return lines_;
        } else if constexpr (std::is_same_v<Component, Surface3D>) {
            return surfaces_;
        } else {
            static_assert(std::is_same_v<Component, Block3D>);
            return blocks_;
        }
    }
    // Non-const access for BRepBuilder: calls the const overload through std::as_const so the type
    // dispatch is written once, then removes const, which only holds because this overload runs on
    // a non-const BRep.
    template <typename Component>
    ComponentStore<Component>& store() {
        return const_cast<ComponentStore<Component>&>(
            std::as_const(*this).store<Component>());
    }
    // Pairs the id list with the store of the requested type so the range can turn each id into a
    // component of that type.
    template <typename Component>
    RelatedComponentRange<Component> related(absl::Span<const ComponentID> list) const {
        return {list, store<Component>()};
    }

    // Each store holds components keyed by uuid in insertion order; the counts and the plain
    // ranges read these directly.
    ComponentStore<Corner3D> corners_;
    ComponentStore<Line3D> lines_;
    ComponentStore<Surface3D> surfaces_;
    ComponentStore<Block3D> blocks_;
    // Links components by ComponentID, so it carries both the type and the uuid of each end.
    RelationGraph relations_;
    // Maps each component mesh vertex to a unique vertex index and back.
    VertexIdentifier vertex_identifier_;
};

}  // namespace ostra
