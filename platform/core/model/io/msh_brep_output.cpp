/*
 * Writes a BRep as an MSH 4.1 ASCII file through one writer object that makes several passes in a
 * fixed order. It first rejects surface polygons MSH cannot hold. It then gives every component
 * mesh vertex a node tag and records which component's node block writes it. The $Nodes and
 * $Elements sections read that shared map and its counts. Components are always visited corners,
 * lines, surfaces, blocks, each range in model order, so a component's 1-based position in its
 * range is its entity tag in every section.
 */
#include "platform/core/model/io/msh_brep_output.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/strings/str_cat.h>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/basic/text_output.h"
#include "platform/core/model/io/msh_document.h"

namespace ostra {
namespace {

// Maps a solid cell type to its MSH code; any value outside the four cases gives 0, which matches
// none of the codes in block_types.
int element_type(CellType type) {
    switch (type) {
        case CellType::tetrahedron:
            return msh_element_type::tetrahedron;
        case CellType::pyramid:
            return msh_element_type::pyramid;
        case CellType::prism:
            return msh_element_type::prism;
        case CellType::hexahedron:
            return msh_element_type::hexahedron;
    }
    return 0;
}

// The element types of each kind of mesh, in the order their blocks are written.
constexpr std::array<int, 1> corner_types{msh_element_type::point};
// Each array lists the codes one mesh kind can yield, so a component gets at most one element
// block per code in the array.
constexpr std::array<int, 1> line_types{msh_element_type::line};
constexpr std::array<int, 2> surface_types{msh_element_type::triangle,
                                           msh_element_type::quadrangle};
// Block element blocks come out tetrahedra, hexahedra, prisms, pyramids, whatever order the cells
// have in the mesh.
constexpr std::array<int, 4> block_types{
    msh_element_type::tetrahedron, msh_element_type::hexahedron, msh_element_type::prism,
    msh_element_type::pyramid};

// Calls visit(element type, mesh vertices) for every element of a mesh.
template <typename Visit>
void for_each_element(const PointSet<3>& mesh, const Visit& visit) {
    // Every vertex is a one-node point element; the span points at the loop counter, so it is only
    // valid inside the visit call.
    for (index_t vertex = 0; vertex < mesh.nb_vertices(); ++vertex) {
        visit(msh_element_type::point, absl::Span<const index_t>{&vertex, 1});
    }
}
template <typename Visit>
void for_each_element(const EdgedCurve<3>& mesh, const Visit& visit) {
    for (index_t edge = 0; edge < mesh.nb_edges(); ++edge) {
        const auto vertices = mesh.edge_vertices(edge);
        visit(msh_element_type::line, absl::Span<const index_t>{vertices});
    }
}
template <typename Visit>
void for_each_element(const SurfaceMesh<3>& mesh, const Visit& visit) {
    for (index_t polygon = 0; polygon < mesh.nb_polygons(); ++polygon) {
        const auto vertices = mesh.polygon_vertices(polygon);
        // Any size other than 3 is reported as a quadrangle; check_polygons has already thrown for
        // sizes other than 3 and 4, so only 4 arrives here.
        visit(vertices.size() == 3 ? msh_element_type::triangle
                                   : msh_element_type::quadrangle,
              vertices);
    }
}
template <typename Visit>
void for_each_element(const SolidMesh<3>& mesh, const Visit& visit) {
    for (index_t polyhedron = 0; polyhedron < mesh.nb_polyhedra(); ++polyhedron) {
        visit(element_type(mesh.polyhedron_type(polyhedron)),
              mesh.polyhedron_vertices(polyhedron));
    }
}

// Holds the model, the output and the node-tag state shared by the section writers; write() is the
// only entry point and must run once.
class MshBRepWriter {
public:
    MshBRepWriter(const BRep& brep, std::string_view path, const PhysicalGroups& groups)
        : brep_(brep), out_(std::string{path}), groups_(groups_in_model(groups, brep)) {}

    void write() {
        // Runs before anything is written, so a bad polygon throws before any section is produced.
        check_polygons();
        // Must precede every section: $Nodes needs the counts and tag range, and $Elements needs
        // each component's tags.
        assign_node_tags();
        out_ << "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n";
        write_physical_names();
        write_entities();
        write_nodes();
        write_elements();
        // Comes after the last section; a throw in any earlier step leaves it uncalled.
        out_.commit();
    }

private:
    // Node tags of one component's mesh vertices, and the vertices whose
    // nodes its block holds.
    struct ComponentNodes {
        // Indexed by the component's mesh vertex; holds the tag even for vertices whose node
        // another component's block writes.
        std::vector<std::uint64_t> tags;
        // The mesh vertices whose nodes this component's node block writes, in vertex order; empty
        // means the component gets no node block.
        std::vector<index_t> written;
    };

    template <typename Action>
    void for_each_component_range(const Action& action) const {
        // This order fixes which component's node block owns a shared unique vertex and the order
        // of the $Nodes and $Elements blocks.
        action(brep_.corners(), corner_types);
        action(brep_.lines(), line_types);
        action(brep_.surfaces(), surface_types);
        action(brep_.blocks(), block_types);
    }

    void check_polygons() const {
        for (const auto& surface : brep_.surfaces()) {
            const auto& mesh = surface.mesh();
            for (index_t polygon = 0; polygon < mesh.nb_polygons(); ++polygon) {
                const auto size = mesh.nb_polygon_vertices(polygon);
                if (size == 3 || size == 4) continue;
                throw OpenOstraPlatformException(
                    "IO",
                    absl::StrCat("[export_msh_brep] ", out_.path(), ": polygon ", polygon,
                                 " of ", surface.component_id().string(), " has ", size,
                                 " vertices; MSH takes triangles and quadrangles only"));
            }
        }
    }

    void assign_node_tags() {
        std::vector<bool> unique_vertex_written(brep_.nb_unique_vertices(), false);
        // Free tags start past the unique-vertex tags, so a vertex with no unique vertex never
        // collides with one: with 10 unique vertices, the first such vertex gets 11, the next 12.
        std::uint64_t next_free_tag = std::uint64_t{brep_.nb_unique_vertices()} + 1;
        for_each_component_range([&](const auto& components, const auto&) {
            for (const auto& component : components) {
                auto& nodes = nodes_[component.id()];
                const auto nb_vertices = component.mesh().nb_vertices();
                nodes.tags.resize(nb_vertices);
                for (index_t vertex = 0; vertex < nb_vertices; ++vertex) {
                    const auto unique_vertex =
                        brep_.unique_vertex({component.component_id(), vertex});
                    if (unique_vertex == NO_ID) {
                        nodes.tags[vertex] = next_free_tag++;
                        nodes.written.push_back(vertex);
                        continue;
                    }
                    // The tag depends only on the unique vertex, so every component sharing it
                    // uses one node; unique vertex 3 gets tag 4 wherever it appears.
                    nodes.tags[vertex] = std::uint64_t{unique_vertex} + 1;
                    // Only the first component met, in corners-lines-surfaces-blocks order, writes
                    // the node; later ones only reference its tag.
                    if (!unique_vertex_written[unique_vertex]) {
                        unique_vertex_written[unique_vertex] = true;
                        nodes.written.push_back(vertex);
                    }
                }
                nb_nodes_ += nodes.written.size();
                for (const auto vertex : nodes.written) {
                    // The range covers written tags only; when nothing is written min_node_tag_
                    // keeps its initial UINT64_MAX, which write_nodes replaces with 0.
                    min_node_tag_ = std::min(min_node_tag_, nodes.tags[vertex]);
                    max_node_tag_ = std::max(max_node_tag_, nodes.tags[vertex]);
                }
            }
        });
    }

    void write_physical_names() {
        if (groups_.empty()) return;
        out_ << "$PhysicalNames\n" << groups_.size() << '\n';
        for (const auto& group : groups_) {
            // A name ends at its closing quote and on its line.
            auto name = physical_group_label(group);
            // Quotes delimit the name and the reader requires it to close on its line, so both
            // characters become '_'.
            std::replace_if(
                name.begin(), name.end(), [](char c) { return c == '"' || c == '\n'; }, '_');
            out_ << group.dimension << ' ' << group.tag << " \"" << name << "\"\n";
        }
        out_ << "$EndPhysicalNames\n";
    }

    // The count then the tags, as the entities list them.
    void write_physical_tags(const uuid& component) {
        // The tags of the groups containing the component, from the groups filtered to the model
        // in the constructor.
        const auto tags = physical_tags(groups_, component);
        out_ << tags.size();
        for (const auto tag : tags) out_ << ' ' << tag;
    }

    void write_entities() {
        out_ << "$Entities\n";
        // The four entity counts header, points through volumes.
        write_line(brep_.nb_corners(), brep_.nb_lines(), brep_.nb_surfaces(),
                   brep_.nb_blocks());
        std::uint64_t tag = 0;
        for (const auto& corner : brep_.corners()) {
            const auto& mesh = corner.mesh();
            // A corner whose mesh has no vertex is written at the origin.
            const auto point = mesh.nb_vertices() > 0 ? mesh.point(0) : Point<3>{};
            out_ << ++tag << ' ' << point[0] << ' ' << point[1] << ' ' << point[2] << ' ';
            write_physical_tags(corner.id());
            out_ << '\n';
        }
        write_bounded_entities(brep_.lines(), brep_.corners());
        write_bounded_entities(brep_.surfaces(), brep_.lines());
        write_bounded_entities(brep_.blocks(), brep_.surfaces());
        out_ << "$EndEntities\n";
    }

    template <typename Range, typename BoundaryRange>
    void write_bounded_entities(const Range& components,
                                const BoundaryRange& boundaries) {
        // Gives each boundary its position in its own range plus 1, the same tag that range's
        // entities were written with, so a line's bounding corners are listed by their
        // point-entity tags.
        absl::flat_hash_map<uuid, std::uint64_t> boundary_tags;
        for (const auto& boundary : boundaries) {
            boundary_tags.emplace(boundary.id(), boundary_tags.size() + 1);
        }
        std::uint64_t tag = 0;
        for (const auto& component : components) {
            const auto& mesh = component.mesh();
            const auto box = mesh.bounding_box();
            // An empty mesh writes a zero box instead of whatever bounding_box returns for no
            // points.
            const auto min = mesh.nb_vertices() > 0 ? box.min() : Point<3>{};
            const auto max = mesh.nb_vertices() > 0 ? box.max() : Point<3>{};
            const auto bounding = brep_.boundaries(component);
            out_ << ++tag;
            for (const auto value : {min[0], min[1], min[2], max[0], max[1], max[2]})
                out_ << ' ' << value;
            out_ << ' ';
            write_physical_tags(component.id());
            out_ << ' ' << bounding.size();
            for (const auto& boundary : bounding)
                out_ << ' ' << boundary_tags.at(boundary.id());
            out_ << '\n';
        }
    }

    void write_nodes() {
        out_ << "$Nodes\n";
        std::uint64_t nb_blocks = 0;
        // Counts only components with nodes to write, matching the blocks the loop below emits.
        for (const auto& [id, nodes] : nodes_) nb_blocks += nodes.written.empty() ? 0 : 1;
        write_line(nb_blocks, nb_nodes_, nb_nodes_ > 0 ? min_node_tag_ : 0,
                   max_node_tag_);
        for_each_component_range([this](const auto& components, const auto&) {
            // Incremented even for skipped components, so the block's entity tag still equals the
            // tag $Entities gave the component.
            int tag = 0;
            for (const auto& component : components) {
                ++tag;
                const auto& nodes = nodes_.at(component.id());
                if (nodes.written.empty()) continue;
                // Block header: entity dimension, entity tag, 0 for no parametric coordinates, and
                // node count; all tags then come before all coordinates.
                write_line(component.component_id().type().dimension(), tag, 0,
                           nodes.written.size());
                for (const auto vertex : nodes.written) write_line(nodes.tags[vertex]);
                for (const auto vertex : nodes.written) {
                    const auto& point = component.mesh().point(vertex);
                    write_line(point[0], point[1], point[2]);
                }
            }
        });
        out_ << "$EndNodes\n";
    }

    void write_elements() {
        // Element counts per block first: the header states them.
        std::uint64_t nb_blocks = 0;
        std::uint64_t nb_elements = 0;
        for_each_component_range([&](const auto& components, const auto& types) {
            for (const auto& component : components) {
                for (const auto type : types) {
                    const auto count = count_elements(component.mesh(), type);
                    nb_blocks += count > 0 ? 1 : 0;
                    nb_elements += count;
                }
            }
        });
        out_ << "$Elements\n";
        // Element tags are numbered 1 to nb_elements consecutively across all blocks, so the
        // header's min and max are 1 and the total, or 0 and 0 when there are none.
        write_line(nb_blocks, nb_elements, nb_elements > 0 ? 1 : 0, nb_elements);
        std::uint64_t element_tag = 0;
        for_each_component_range([&](const auto& components, const auto& types) {
            int tag = 0;
            for (const auto& component : components) {
                ++tag;
                const auto& tags = nodes_.at(component.id()).tags;
                for (const auto type : types) {
                    const auto count = count_elements(component.mesh(), type);
                    if (count == 0) continue;
                    write_line(component.component_id().type().dimension(), tag, type,
                               count);
                    // Visits the whole mesh once per element type, keeping only elements of the
                    // current type, so each block holds exactly the count written in its header.
                    for_each_element(
                        component.mesh(),
                        [&](int element_type, absl::Span<const index_t> vertices) {
                            if (element_type != type) return;
                            out_ << ++element_tag;
                            for (const auto vertex : vertices)
                                out_ << ' ' << tags[vertex];
                            out_ << '\n';
                        });
                }
            }
        });
        out_ << "$EndElements\n";
    }

    template <typename Mesh>
    static std::uint64_t count_elements(const Mesh& mesh, int type) {
        // A full traversal of the mesh per call; write_elements calls it twice per component and
        // type.
        std::uint64_t count = 0;
        for_each_element(mesh, [&](int element_type, absl::Span<const index_t>) {
            count += element_type == type ? 1 : 0;
        });
        return count;
    }

    // One line of numbers separated by spaces; doubles in their shortest
    // exact form.
    template <typename First, typename... Rest>
    void write_line(const First& first, const Rest&... rest) {
        // The first value has no leading space; the fold writes a space before each further value.
        out_ << first;
        ((out_ << ' ' << rest), ...);
        out_ << '\n';
    }

    const BRep& brep_;
    TextOutput out_;
    PhysicalGroups groups_;
    absl::flat_hash_map<uuid, ComponentNodes> nodes_;
    std::uint64_t nb_nodes_{0};
    // Starts at the largest value so the first written tag becomes the minimum.
    std::uint64_t min_node_tag_{UINT64_MAX};
    std::uint64_t max_node_tag_{0};
};

}  // namespace

void export_msh_brep(const BRep& brep, std::string_view path) {
    // Exports with an empty set of groups, which writes no $PhysicalNames section and empty
    // physical tag lists.
    export_msh_brep(brep, path, {});
}

void export_msh_brep(const BRep& brep, std::string_view path,
                     const PhysicalGroups& groups) {
    MshBRepWriter{brep, path, groups}.write();
}

}  // namespace ostra
