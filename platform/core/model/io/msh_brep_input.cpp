/*
 * Builds a BRep model from a parsed gmsh MSH document, turning each entity that has elements into
 * a corner, line, surface or block whose mesh holds those elements. Nodes become unique vertices,
 * so a node shared by several components ties their mesh vertices together. build() first indexes
 * the node tags and groups the element blocks by entity. It then creates components dimension by
 * dimension and adds boundary relations from the $Entities section. Internal relations for
 * embedded entities are inferred by finding each one's first element in meshes of higher
 * dimension, and unused nodes are dropped last. physical_groups() is meaningful only after
 * build(). Component ids come from msh_entity_uuid, so the same dimension and tag always give the
 * same id.
 */
#include "platform/core/model/io/msh_brep_input.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <utility>

#include <absl/container/flat_hash_map.h>
#include <absl/strings/str_cat.h>

#include "platform/core/basic/logger.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/mesh/edged_curve_builder.h"
#include "platform/core/mesh/mesh_factory.h"
#include "platform/core/mesh/point_set_builder.h"
#include "platform/core/mesh/solid_mesh_builder.h"
#include "platform/core/mesh/surface_mesh_builder.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/io/msh_reader.h"
#include "platform/core/model/physical_groups.h"

namespace ostra {
namespace {

// Indexed by entity dimension for messages: the key {2, 5} reads "surface 5".
constexpr std::array<const char*, 4> entity_names{"point", "curve", "surface", "volume"};

absl::string_view as_absl(std::string_view text) {
    return {text.data(), text.size()};
}

// Maps the gmsh code of a solid element to our cell type; any code other than tetrahedron, pyramid
// or prism gives a hexahedron.
CellType cell_type(int element_type) {
    switch (element_type) {
        case msh_element_type::tetrahedron:
            return CellType::tetrahedron;
        case msh_element_type::pyramid:
            return CellType::pyramid;
        case msh_element_type::prism:
            return CellType::prism;
        default:
            return CellType::hexahedron;
    }
}

// Gmsh numbers entities per dimension, so tag 3 of a curve and tag 3 of a surface are different
// keys; AbslHashValue lets the key index the flat hash maps below.
struct EntityKey {
    int dimension;
    int tag;
    bool operator==(const EntityKey&) const = default;
    template <typename H>
    friend H AbslHashValue(H state, const EntityKey& key) {
        return H::combine(std::move(state), key.dimension, key.tag);
    }
};

class MshBRepBuilder {
public:
    // builder_ is bound to brep_ here, which works because brep_ is declared before builder_ and
    // is therefore already constructed.
    MshBRepBuilder(const MshDocument& document, std::string_view name)
        : document_(document), name_(name), builder_(brep_) {}

    // The order matters: node_index_ and local_vertex_ must exist before any element is read, and
    // all components must exist before relations are added. Internal relations are added after
    // boundary relations because they only consider components that bound nothing.
    BRep build() {
        create_unique_vertices();
        group_element_blocks();
        for (int dimension = 0; dimension < 4; ++dimension) {
            for (const int tag : entity_tags(dimension))
                create_component({dimension, tag});
        }
        add_boundary_relations();
        add_internal_relations();
        // Only skipped surfaces and volumes are counted; skipped corners and lines get their own
        // per-entity warning only.
        if (nb_skipped_ > 0) {
            Logger::warn("[MSH] ", as_absl(name_), ": ", nb_skipped_,
                         " surfaces or volumes have no elements. A model with physical groups "
                         "is saved by gmsh with the elements of those groups only: "
                         "save it with Mesh.SaveAll = 1 (gmsh -save_all) to keep "
                         "every surface, line and corner");
        }
        // Nodes of a volume left without elements stay: the file lacks part
        // of its mesh, and the model is to fail its topology check.
        if (!skipped_volume_) drop_unused_nodes();
        // brep_ is moved out, but physical_groups() reads only document_ and components_, so it
        // still works afterwards.
        return std::move(brep_);
    }

    // The physical groups of the entities that became components, by
    // dimension then tag; called after build().
    PhysicalGroups physical_groups() const {
        // The map keeps groups ordered by dimension then tag. Groups named in $PhysicalNames start
        // with their name; a tag without a name gets a default-built group.
        std::map<std::pair<int, int>, PhysicalGroup> groups;
        for (const auto& named : document_.physical_names) {
            groups[{named.dimension, named.tag}] = {named.dimension, named.tag, named.name, {}};
        }
        for (int dimension = 0; dimension < 4; ++dimension) {
            for (const auto& entity : document_.entities[dimension]) {
                const auto component = components_.find({dimension, entity.tag});
                if (component == components_.end()) continue;
                // An entity listing the same physical tag twice still adds its component only
                // once.
                for (const int tag : entity.physical_tags) {
                    auto& group = groups[{dimension, tag}];
                    group.dimension = dimension;
                    group.tag = tag;
                    if (std::find(group.members.begin(), group.members.end(),
                                  component->second.id()) == group.members.end())
                        group.members.push_back(component->second.id());
                }
            }
        }
        PhysicalGroups result;
        for (auto& [key, group] : groups) {
            // Named groups whose entities were all skipped or absent end up empty and are left
            // out.
            if (!group.members.empty()) result.push_back(std::move(group));
        }
        return result;
    }

private:
    // Every error is raised as an IO exception whose message is prefixed with the document name,
    // usually the path.
    [[noreturn]] void fail(std::string_view what) const {
        throw OpenOstraPlatformException(
            "IO", absl::StrCat(as_absl(name_), ": ", as_absl(what)));
    }

    static std::string entity_name(const EntityKey& key) {
        return absl::StrCat(entity_names[key.dimension], " ", key.tag);
    }

    // Meshers may leave a node that no element uses (gmsh keeps the odd
    // volume node its optimisation let go): it carries nothing, and a vertex
    // of no component would make the model fail its topology check.
    void drop_unused_nodes() {
        // The renumbering maps each dropped vertex to NO_ID, so counting NO_ID gives the number
        // dropped; for example, {0, NO_ID, 1} means one node was dropped.
        const auto renumbering = builder_.delete_isolated_unique_vertices();
        const auto nb_dropped = std::count(renumbering.begin(), renumbering.end(), NO_ID);
        if (nb_dropped > 0) {
            Logger::warn("[MSH] ", as_absl(name_), ": ", nb_dropped,
                         " node(s) used by no element left out");
        }
    }

    void create_unique_vertices() {
        // There is one unique vertex per node, in file order, so a node's position is its unique
        // vertex index; node_index_ maps the file's tag to that position.
        const auto nb_nodes = static_cast<index_t>(document_.node_tags.size());
        builder_.create_unique_vertices(nb_nodes);
        node_index_.reserve(nb_nodes);
        for (index_t node = 0; node < nb_nodes; ++node) {
            // A repeated tag would make elements ambiguous, so it stops the import.
            if (!node_index_.emplace(document_.node_tags[node], node).second) {
                fail(absl::StrCat("node tag ", document_.node_tags[node],
                                  " appears twice"));
            }
        }
        // Between components every entry is NO_ID; for_each_element restores this after each one.
        local_vertex_.assign(nb_nodes, NO_ID);
    }

    void group_element_blocks() {
        // Without an $Entities section any entity key is accepted; with one, every element block
        // must name an entity it defines.
        const bool has_entities = has_entity_section();
        for (const auto& block : document_.element_blocks) {
            const EntityKey key{block.entity_dimension, block.entity_tag};
            if (has_entities && find_entity(key) == nullptr) {
                fail(absl::StrCat("elements of ", entity_name(key),
                                  ", which the $Entities section does not define"));
            }
            auto& blocks = blocks_of_entity_[key];
            // The first block of an entity records its tag, giving the order of first appearance:
            // blocks of surfaces 3, 1 and 3 give the order {3, 1}.
            if (blocks.empty()) entity_order_[key.dimension].push_back(key.tag);
            blocks.push_back(&block);
        }
    }

    bool has_entity_section() const {
        for (const auto& entities : document_.entities) {
            if (!entities.empty()) return true;
        }
        return false;
    }

    const MshDocument::Entity* find_entity(const EntityKey& key) const {
        for (const auto& entity : document_.entities[key.dimension]) {
            if (entity.tag == key.tag) return &entity;
        }
        return nullptr;
    }

    // The file's entities in order; without an $Entities section, those that
    // have elements, in the order of their first element block.
    std::vector<int> entity_tags(int dimension) const {
        // In this case the order comes from group_element_blocks.
        if (!has_entity_section()) return entity_order_[dimension];
        std::vector<int> tags;
        for (const auto& entity : document_.entities[dimension])
            tags.push_back(entity.tag);
        return tags;
    }

    void create_component(const EntityKey& key) {
        const auto found = blocks_of_entity_.find(key);
        // An entity gets blocks only when one names it, so a missing entry means no elements at
        // all. Only a skipped volume keeps unused nodes from being dropped.
        if (found == blocks_of_entity_.end()) {
            Logger::warn("[MSH] ", as_absl(name_), ": ", entity_name(key),
                         " has no elements; it is skipped");
            skipped_volume_ |= key.dimension == 3;
            if (key.dimension >= 2) ++nb_skipped_;
            return;
        }
        const auto& blocks = found->second;
        switch (key.dimension) {
            case 0:
                create_corner(key, blocks);
                break;
            case 1:
                create_line(key, blocks);
                break;
            case 2:
                create_surface(key, blocks);
                break;
            default:
                create_block(key, blocks);
                break;
        }
    }

    using Blocks = std::vector<const MshDocument::ElementBlock*>;

    // Also true for an empty list, but every list here holds at least one block.
    static bool all_of_type(const Blocks& blocks, int element_type) {
        for (const auto* block : blocks) {
            if (block->element_type != element_type) return false;
        }
        return true;
    }

    // Calls create(element nodes as component mesh vertices) for every element.
    template <typename Create>
    void for_each_element(const EntityKey& key, const ComponentID& component,
                          VertexSetBuilder<3>& mesh_builder, const Blocks& blocks,
                          const Create& create) {
        // Only the nodes that get a vertex in this component are recorded, so the reset at the end
        // touches those entries alone and leaves local_vertex_ all NO_ID for the next component.
        std::vector<index_t> used_nodes;
        // This holds up to eight nodes, a hexahedron's count.
        std::array<index_t, 8> vertices{};
        for (const auto* block : blocks) {
            for (index_t element = 0; element < block->nb_elements(); ++element) {
                for (index_t n = 0; n < block->nodes_per_element; ++n) {
                    // A block's node tags are flat, nodes_per_element per element; for tetrahedra,
                    // node 1 of element 2 is at index 2 * 4 + 1 = 9.
                    const auto tag =
                        block->node_tags[element * block->nodes_per_element + n];
                    const auto node = node_index_.find(tag);
                    if (node == node_index_.end()) {
                        fail(absl::StrCat("element ", block->element_tags[element],
                                          " of ", entity_name(key), " uses node ", tag,
                                          ", which the file does not define"));
                    }
                    vertices[n] =
                        local_vertex(node->second, component, mesh_builder, used_nodes);
                }
                // The span is cut to this element's node count, so create never sees the leftover
                // entries of a larger earlier element.
                create(
                    absl::Span<const index_t>{vertices.data(), block->nodes_per_element},
                    *block);
            }
        }
        for (const auto node : used_nodes) local_vertex_[node] = NO_ID;
    }

    index_t local_vertex(index_t node, const ComponentID& component,
                         VertexSetBuilder<3>& mesh_builder,
                         std::vector<index_t>& used_nodes) {
        // A node's first use in this component creates a mesh point at its coordinates and binds
        // it to the node's unique vertex. Later uses reuse that point, so elements sharing a node
        // share a vertex. A node used by two components gets a point in each, and both are bound
        // to the same unique vertex.
        if (local_vertex_[node] == NO_ID) {
            const auto& xyz = document_.node_coordinates[node];
            local_vertex_[node] = mesh_builder.create_point(Point<3>{xyz});
            builder_.set_unique_vertex({component, local_vertex_[node]}, node);
            used_nodes.push_back(node);
        }
        return local_vertex_[node];
    }

    void create_corner(const EntityKey& key, const Blocks& blocks) {
        const auto id = entity_uuid(key);
        builder_.add_corner(id, create_mesh<PointSet<3>>("PointSet3D"));
        auto& corner = builder_.modifiable_corner(id);
        auto mesh_builder = create_builder(corner.modifiable_mesh());
        // Point elements need no cell: the points are created by local_vertex while their nodes
        // are read.
        for_each_element(
            key, corner.component_id(), *mesh_builder, blocks,
            [](absl::Span<const index_t>, const MshDocument::ElementBlock&) {});
        register_component(key, corner.component_id());
    }

    void create_line(const EntityKey& key, const Blocks& blocks) {
        const auto id = entity_uuid(key);
        builder_.add_line(id, create_mesh<EdgedCurve<3>>("EdgedCurve3D"));
        auto& line = builder_.modifiable_line(id);
        auto mesh_builder = create_builder(line.modifiable_mesh());
        for_each_element(key, line.component_id(), *mesh_builder, blocks,
                         [&mesh_builder](absl::Span<const index_t> vertices,
                                         const MshDocument::ElementBlock&) {
                             // A line element is meshed as the edge between its first two nodes.
                             mesh_builder->create_edge(vertices[0], vertices[1]);
                         });
        register_component(key, line.component_id());
    }

    void create_surface(const EntityKey& key, const Blocks& blocks) {
        const auto id = entity_uuid(key);
        // The mesh is triangulated only if every block holds triangles; any quadrangle block makes
        // it polygonal.
        builder_.add_surface(id, create_mesh<SurfaceMesh<3>>(
                                     all_of_type(blocks, msh_element_type::triangle)
                                         ? "TriangulatedSurface3D"
                                         : "PolygonalSurface3D"));
        auto& surface = builder_.modifiable_surface(id);
        auto mesh_builder = create_builder(surface.modifiable_mesh());
        for_each_element(key, surface.component_id(), *mesh_builder, blocks,
                         [&mesh_builder](absl::Span<const index_t> vertices,
                                         const MshDocument::ElementBlock&) {
                             mesh_builder->create_polygon(vertices);
                         });
        // Adjacencies are computed once all polygons exist.
        mesh_builder->compute_polygon_adjacencies();
        register_component(key, surface.component_id());
    }

    void create_block(const EntityKey& key, const Blocks& blocks) {
        const auto id = entity_uuid(key);
        // The mesh is tetrahedral only when every block holds tetrahedra; otherwise it is hybrid.
        builder_.add_block(id, create_mesh<SolidMesh<3>>(
                                   all_of_type(blocks, msh_element_type::tetrahedron)
                                       ? "TetrahedralSolid3D"
                                       : "HybridSolid3D"));
        auto& block = builder_.modifiable_block(id);
        auto mesh_builder = create_builder(block.modifiable_mesh());
        for_each_element(key, block.component_id(), *mesh_builder, blocks,
                         [&mesh_builder](absl::Span<const index_t> vertices,
                                         const MshDocument::ElementBlock& element_block) {
                             // Gmsh's local numbering of first-order cells is ours.
                             mesh_builder->create_polyhedron(
                                 cell_type(element_block.element_type), vertices);
                         });
        mesh_builder->compute_polyhedron_adjacencies();
        register_component(key, block.component_id());
    }

    static uuid entity_uuid(const EntityKey& key) {
        return msh_entity_uuid(key.dimension, key.tag);
    }

    void register_component(const EntityKey& key, const ComponentID& component) {
        components_.emplace(key, component);
    }

    // Each entity of dimension d is related to the entities of dimension d - 1 that $Entities
    // lists as its boundary. Without that section this loops over nothing and no boundary
    // relations are made. A listed boundary that the file does not define stops the import, while
    // one that is defined but was skipped is left out.
    void add_boundary_relations() {
        for (int dimension = 1; dimension < 4; ++dimension) {
            for (const auto& entity : document_.entities[dimension]) {
                const auto incident = components_.find({dimension, entity.tag});
                if (incident == components_.end()) continue;
                for (const int tag : entity.boundary_tags) {
                    const EntityKey boundary_key{dimension - 1, tag};
                    if (find_entity(boundary_key) == nullptr) {
                        fail(absl::StrCat(entity_name({dimension, entity.tag}),
                                          " is bounded by ", entity_name(boundary_key),
                                          ", which the file does not define"));
                    }
                    const auto boundary = components_.find(boundary_key);
                    if (boundary == components_.end()) continue;
                    builder_.add_boundary_relation(boundary->second, incident->second);
                }
            }
        }
    }

    // Gmsh lists embedded entities in no boundary: a component that bounds
    // nothing is looked for in the meshes of higher dimension; the corners
    // bounding embedded lines lie where all their lines lie.
    void add_internal_relations() {
        add_internal_surface_and_line_relations();
        add_internal_corner_relations();
    }

    // A corner that bounds lines is made internal to each component embedding its first line,
    // provided all of its lines are internal there; for example, a corner ending lines L1 and L2,
    // both embedded in surface S, becomes internal to S. A free corner is looked for among the
    // surface meshes, and among the block meshes only if no surface holds it.
    void add_internal_corner_relations() {
        for (const auto& corner : brep_.corners()) {
            const auto lines = brep_.relations().incidences(corner.component_id());
            if (!lines.empty()) {
                for (const auto& embedding :
                     brep_.relations().embeddings(lines.front())) {
                    if (std::all_of(lines.begin(), lines.end(),
                                    [&](const ComponentID& line) {
                                        return brep_.is_internal(line, embedding);
                                    })) {
                        builder_.add_internal_relation(corner.component_id(), embedding);
                    }
                }
                continue;
            }
            // A corner mesh has at most its point elements' vertices; the first one stands for the
            // corner.
            if (corner.mesh().nb_vertices() == 0) continue;
            const auto vertex = brep_.unique_vertex({corner.component_id(), 0});
            bool in_surface = false;
            for (const auto& surface : brep_.surfaces()) {
                if (brep_.has_component_mesh_vertices(vertex, surface.id())) {
                    builder_.add_internal_relation(corner.component_id(),
                                                   surface.component_id());
                    in_surface = true;
                }
            }
            if (in_surface) continue;
            for (const auto& block : brep_.blocks()) {
                if (brep_.has_component_mesh_vertices(vertex, block.id())) {
                    builder_.add_internal_relation(corner.component_id(),
                                                   block.component_id());
                }
            }
        }
    }

    void add_internal_surface_and_line_relations() {
        for (const auto& surface : brep_.surfaces()) {
            // Only surfaces that bound no block are tested, and only by their first polygon: a
            // block holds the surface if it has mesh vertices at all of that polygon's unique
            // vertices and those vertices form one of its facets.
            if (!brep_.incidences(surface).empty() || surface.mesh().nb_polygons() == 0) {
                continue;
            }
            const auto vertices = unique_vertices(surface.mesh().polygon_vertices(0),
                                                  surface.component_id());
            for (const auto& block : brep_.blocks()) {
                const auto local = local_vertices(vertices, block.id());
                if (local && block.mesh().polyhedron_facet_from_vertices(
                                 PolyhedronFacetVertices(local->begin(), local->end()))) {
                    builder_.add_internal_relation(surface.component_id(),
                                                   block.component_id());
                }
            }
        }
        for (const auto& line : brep_.lines()) {
            // Lines bounding nothing are tested by their first edge. The test looks for polygons
            // using that edge in surfaces, and for a facet edge in blocks only when no surface
            // holds the line.
            if (!brep_.incidences(line).empty() || line.mesh().nb_edges() == 0) continue;
            const auto edge = line.mesh().edge_vertices(0);
            const auto vertices = unique_vertices(edge, line.component_id());
            bool in_surface = false;
            for (const auto& surface : brep_.surfaces()) {
                const auto local = local_vertices(vertices, surface.id());
                if (local && !surface.mesh()
                                  .polygons_from_edge_vertices({(*local)[0], (*local)[1]})
                                  .empty()) {
                    builder_.add_internal_relation(line.component_id(),
                                                   surface.component_id());
                    in_surface = true;
                }
            }
            if (in_surface) continue;
            for (const auto& block : brep_.blocks()) {
                const auto local = local_vertices(vertices, block.id());
                if (local && block.mesh().polyhedron_facet_edge_from_vertices(
                                 {(*local)[0], (*local)[1]})) {
                    builder_.add_internal_relation(line.component_id(),
                                                   block.component_id());
                }
            }
        }
    }

    // Converts a component's mesh vertex indices into unique vertex indices.
    template <typename Vertices>
    std::vector<index_t> unique_vertices(const Vertices& vertices,
                                         const ComponentID& component) const {
        std::vector<index_t> result;
        for (const auto vertex : vertices)
            result.push_back(brep_.unique_vertex({component, vertex}));
        return result;
    }

    // The component's mesh vertices bound to each unique vertex, if it has all.
    std::optional<std::vector<index_t>> local_vertices(const std::vector<index_t>& unique,
                                                       const uuid& component) const {
        // If a unique vertex has several mesh vertices in the component, the first is used; a
        // missing one means the component cannot hold the element, so nullopt is returned.
        std::vector<index_t> result;
        for (const auto vertex : unique) {
            const auto local = brep_.component_mesh_vertices(vertex, component);
            if (local.empty()) return std::nullopt;
            result.push_back(local.front());
        }
        return result;
    }

    // This is held by reference: the document must outlive the builder, including any later call
    // to physical_groups().
    const MshDocument& document_;
    // When set, unused nodes are kept, so the missing mesh shows up in the topology check.
    bool skipped_volume_{false};
    index_t nb_skipped_{0};
    std::string_view name_;
    BRep brep_;
    BRepBuilder builder_;
    // File node tag to node position, which is also the unique vertex index.
    absl::flat_hash_map<std::uint64_t, index_t> node_index_;
    // Per node, its vertex in the component mesh being built (NO_ID if none).
    std::vector<index_t> local_vertex_;
    // These pointers point into document_.element_blocks and stay valid only while the document
    // lives.
    absl::flat_hash_map<EntityKey, Blocks> blocks_of_entity_;
    // Per dimension, tags in order of first element block; used only when there is no $Entities
    // section.
    std::array<std::vector<int>, 4> entity_order_;
    // File entity to created component; relations and physical groups look components up here, so
    // skipped entities are simply absent.
    absl::flat_hash_map<EntityKey, ComponentID> components_;
};

}  // namespace

// Packs the bytes 'g', 'm', 's', 'h', then the dimension as four little-endian bytes, then the tag
// sign-extended to eight little-endian bytes, and passes the result through uuid::derived.
// Dimension 2 and tag 5 give bytes 4 to 7 of 02 00 00 00, and tag -1 fills bytes 8 to 15 with FF.
// Equal inputs always give the same id.
uuid msh_entity_uuid(int dimension_value, int tag_value) {
    uuid::Bytes bytes{'g', 'm', 's', 'h'};
    const auto dimension = static_cast<std::uint32_t>(dimension_value);
    const auto tag = static_cast<std::uint64_t>(static_cast<std::int64_t>(tag_value));
    for (std::size_t byte = 0; byte < 4; ++byte)
        bytes[4 + byte] = static_cast<std::uint8_t>(dimension >> (8 * byte));
    for (std::size_t byte = 0; byte < 8; ++byte)
        bytes[8 + byte] = static_cast<std::uint8_t>(tag >> (8 * byte));
    return uuid{bytes}.derived();
}

// The name appears only in error and warning messages.
BRep build_brep_from_msh(const MshDocument& document, std::string_view name) {
    return MshBRepBuilder{document, name}.build();
}

BRep import_msh_brep(const std::string& path) {
    return build_brep_from_msh(read_msh_document(path), path);
}

// The builder is kept as a named object and build() runs first because physical_groups() needs the
// components that build() registers.
GroupedModel build_model_from_msh(const MshDocument& document, std::string_view name) {
    MshBRepBuilder builder{document, name};
    auto brep = builder.build();
    return {std::move(brep), builder.physical_groups()};
}

GroupedModel import_msh_model(const std::string& path) {
    return build_model_from_msh(read_msh_document(path), path);
}

}  // namespace ostra
