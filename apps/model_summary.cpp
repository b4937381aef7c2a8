/*
 * Builds the plain-text report of a model that the info command prints, and the map from uuid to
 * gmsh entity name that makes its component names readable. gmsh_labels rebuilds, for each
 * dimension, the uuids the MSH reader derives from entity tags, and keeps those that match unnamed
 * components. write_model_summary uses that map through name_of, and with_gmsh_labels puts it into
 * any text, so the map is built first and passed to both. The summary walks the component meshes
 * several times: for counts, for the bounding box and, through EdgeLengths, for edge-length
 * statistics. write_group_summary works on its own and prints the physical groups.
 */
#include "apps/model_summary.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/strings/str_cat.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/figure_text.h"
#include "platform/core/geometry/point_distance.h"
#include "platform/core/model/io/msh_brep_input.h"

#include "platform/core/geometry/bounding_box.h"
#include "platform/core/mesh/edged_curve.h"
#include "platform/core/mesh/point_set.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/mesh/surface_mesh.h"

namespace ostra {
namespace {

// Linear scan over every relation of the model; the summary calls it once per type, so the
// relations are walked twice.
index_t nb_relations(const BRep& brep, RelationType type) {
    index_t count = 0;
    for (const auto& relation : brep.relations().relations()) {
        if (relation.type == type) ++count;
    }
    return count;
}

// Union of the boxes of every block, surface, line and corner mesh; a model with no components
// leaves the box empty, which write_model_summary checks before printing it.
BoundingBox<3> model_bounding_box(const BRep& brep) {
    BoundingBox<3> box;
    for (const auto& block : brep.blocks()) box.add_box(block.mesh().bounding_box());
    for (const auto& surface : brep.surfaces())
        box.add_box(surface.mesh().bounding_box());
    for (const auto& line : brep.lines()) box.add_box(line.mesh().bounding_box());
    for (const auto& corner : brep.corners()) box.add_box(corner.mesh().bounding_box());
    return box;
}

// "1 block", "2 blocks".
std::string counted(index_t count, const std::string& noun) {
    // Zero also takes the plural: "0 corners".
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Its name, else its gmsh entity, else its uuid.
std::string name_of(const Component& component, const GmshLabels& labels) {
    // A label exists only for unnamed components that gmsh_labels matched, so any other unnamed
    // component falls back to its uuid string.
    if (!component.name().empty()) return std::string{component.name()};
    const auto label = labels.find(component.id());
    return label != labels.end() ? label->second : component.id().string();
}

void write_block(const Block3D& block, const std::string& name, std::ostream& out) {
    const auto& mesh = block.mesh();
    // One counter per CellType value, indexed by the value cast to size_t, so the polyhedron types
    // counted here must lie in 0 to 3.
    std::array<index_t, 4> per_type{};
    for (index_t p = 0; p < mesh.nb_polyhedra(); ++p) {
        ++per_type[static_cast<std::size_t>(mesh.polyhedron_type(p))];
    }
    out << "  Block " << name << ": " << mesh.type_name() << ", " << mesh.nb_vertices()
        << " vertices, " << mesh.nb_polyhedra() << " polyhedra";
    // Only types that are present are listed, in CellType order; a count of exactly one takes
    // cell_type_name, any larger count cell_type_plural.
    for (std::size_t type = 0; type < per_type.size(); ++type) {
        if (per_type[type] == 0) continue;
        const auto cell_type = static_cast<CellType>(type);
        out << ", " << per_type[type] << " "
            << (per_type[type] > 1 ? cell_type_plural(cell_type)
                                   : cell_type_name(cell_type));
    }
    out << '\n';
}

void write_surfaces(const BRep& brep, std::ostream& out) {
    // Totals over all surface meshes together, not per surface; polygons with neither 3 nor 4
    // vertices count as "other", e.g. 10 polygons with 6 triangles and 3 quadrangles give 1 other.
    index_t polygons = 0, triangles = 0, quadrangles = 0;
    for (const auto& surface : brep.surfaces()) {
        const auto& mesh = surface.mesh();
        polygons += mesh.nb_polygons();
        for (index_t p = 0; p < mesh.nb_polygons(); ++p) {
            const auto size = mesh.nb_polygon_vertices(p);
            triangles += size == 3 ? 1 : 0;
            quadrangles += size == 4 ? 1 : 0;
        }
    }
    out << "  Surfaces: " << polygons << " polygons (" << triangles << " triangles, "
        << quadrangles << " quadrangles, " << polygons - triangles - quadrangles
        << " other)\n";
}

// Smallest, median and largest of a set of lengths, for people.
std::string length_spread(std::vector<double> lengths) {
    // A set with no edges prints "none" instead of dereferencing iterators of an empty vector.
    if (lengths.empty()) return "none";
    // The upper median for even sizes: with 4 lengths it is the element at index 2 after partial
    // sorting, so {1, 2, 3, 4} gives 3.
    const auto middle = lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2);
    // nth_element only permutes the vector, so the minimum and maximum over the whole vector stay
    // correct afterwards, and middle still points to the median.
    std::nth_element(lengths.begin(), middle, lengths.end());
    const auto [smallest, largest] = std::minmax_element(lengths.begin(), lengths.end());
    return absl::StrCat(figure_text(*smallest), " / ", figure_text(*middle), " / ",
                        figure_text(*largest));
}

// Every edge of the meshes once per mesh (an edge two polyhedra or polygons
// share counts once).
class EdgeLengths {
public:
    void add(const VertexSet<3>& mesh, index_t a, index_t b) {
        // The pair is stored smallest first, so (5, 2) and (2, 5) are one key; a repeated edge
        // adds no length.
        if (!seen_.insert({std::min(a, b), std::max(a, b)}).second) return;
        lengths_.push_back(point_point_distance(mesh.point(a), mesh.point(b)));
    }
    // Vertex indices are local to a mesh, so the seen set is cleared between meshes, or an edge of
    // one mesh would hide an unrelated edge of the next that has the same indices; the lengths
    // keep accumulating across meshes.
    void next_mesh() { seen_.clear(); }
    // Moves the lengths out, leaving the collector without them; each collector is taken once.
    std::vector<double> take() { return std::move(lengths_); }

private:
    absl::flat_hash_set<std::pair<index_t, index_t>> seen_;
    std::vector<double> lengths_;
};

// Three separate collectors keep line, surface and block lengths apart, and each gets next_mesh
// after every mesh.
void write_edge_lengths(const BRep& brep, std::ostream& out) {
    EdgeLengths lines;
    for (const auto& line : brep.lines()) {
        const auto& mesh = line.mesh();
        for (index_t edge = 0; edge < mesh.nb_edges(); ++edge) {
            const auto vertices = mesh.edge_vertices(edge);
            lines.add(mesh, vertices[0], vertices[1]);
        }
        lines.next_mesh();
    }
    EdgeLengths surfaces;
    for (const auto& surface : brep.surfaces()) {
        const auto& mesh = surface.mesh();
        for (index_t polygon = 0; polygon < mesh.nb_polygons(); ++polygon) {
            const auto size = mesh.nb_polygon_vertices(polygon);
            // Consecutive polygon vertices form its edges, and (k + 1) % size closes the loop: a
            // triangle gives edges 0-1, 1-2 and 2-0.
            for (local_index_t k = 0; k < size; ++k) {
                surfaces.add(mesh, mesh.polygon_vertex({polygon, k}),
                             mesh.polygon_vertex(
                                 {polygon, static_cast<local_index_t>((k + 1) % size)}));
            }
        }
        surfaces.next_mesh();
    }
    EdgeLengths blocks;
    for (const auto& block : brep.blocks()) {
        const auto& mesh = block.mesh();
        for (index_t polyhedron = 0; polyhedron < mesh.nb_polyhedra(); ++polyhedron) {
            for (const auto& edge : mesh.polyhedron_edges_vertices(polyhedron))
                blocks.add(mesh, edge[0], edge[1]);
        }
        blocks.next_mesh();
    }
    out << "Edge lengths, smallest / median / largest (SIZE is a target edge length):\n"
        << "  Lines: " << length_spread(lines.take()) << '\n'
        << "  Surfaces: " << length_spread(surfaces.take()) << '\n'
        << "  Blocks: " << length_spread(blocks.take()) << '\n';
}

}  // namespace

// The tags searched per dimension run from 1 to four times the component count plus 1000, e.g. 3
// surfaces search tags 1 to 1012; each uuid made from a tag maps to text like "surface 7".
GmshLabels gmsh_labels(const BRep& brep) {
    constexpr std::array<const char*, 4> entity_names{"point", "curve", "surface",
                                                      "volume"};
    const std::array<index_t, 4> counts{brep.nb_corners(), brep.nb_lines(),
                                        brep.nb_surfaces(), brep.nb_blocks()};
    absl::flat_hash_map<uuid, std::string> tagged;
    // dimension indexes entity_names and counts together: 0 is points and corners, 1 curves and
    // lines, 2 surfaces, 3 volumes and blocks.
    for (int dimension = 0; dimension < 4; ++dimension) {
        const int last_tag = static_cast<int>(4 * counts[dimension] + 1000);
        for (int tag = 1; tag <= last_tag; ++tag)
            tagged.emplace(msh_entity_uuid(dimension, tag),
                           absl::StrCat(entity_names[dimension], " ", tag));
    }
    GmshLabels labels;
    const auto add = [&](const auto& components) {
        for (const auto& component : components) {
            // Named components get no label, because name_of prefers their own name.
            if (!component.name().empty()) continue;
            const auto found = tagged.find(component.id());
            if (found != tagged.end()) labels.emplace(component.id(), found->second);
        }
    };
    add(brep.corners());
    add(brep.lines());
    add(brep.surfaces());
    add(brep.blocks());
    return labels;
}

void write_model_summary(const BRep& brep, const GmshLabels& labels, std::ostream& out) {
    out << "Components: " << counted(brep.nb_corners(), "corner") << ", "
        << counted(brep.nb_lines(), "line") << ", "
        << counted(brep.nb_surfaces(), "surface") << ", "
        << counted(brep.nb_blocks(), "block") << '\n';
    out << "Relations: " << nb_relations(brep, RelationType::boundary) << " boundary, "
        << nb_relations(brep, RelationType::internal) << " internal\n";
    out << "Unique vertices: " << brep.nb_unique_vertices() << '\n';
    const auto box = model_bounding_box(brep);
    if (!box.empty()) {
        out << "Bounding box: (" << box.min().string() << ") to (" << box.max().string()
            << ")\n";
    }
    out << "Meshes:\n";
    // One line per block, while the surfaces and lines below are summed over all their meshes.
    for (const auto& block : brep.blocks())
        write_block(block, name_of(block, labels), out);
    write_surfaces(brep, out);
    index_t edges = 0;
    // A plain sum of edge counts per line mesh, without the de-duplication EdgeLengths does.
    for (const auto& line : brep.lines()) edges += line.mesh().nb_edges();
    out << "  Lines: " << edges << " edges\n";
    write_edge_lengths(brep, out);
}

std::vector<std::string> with_gmsh_labels(const GmshLabels& labels,
                                          std::vector<std::string> lines) {
    // Every label is tried on every line, and each occurrence of the uuid's string form is
    // replaced, so the cost grows with the number of lines times the number of labels.
    for (auto& line : lines) {
        for (const auto& [id, label] : labels) {
            const auto text = id.string();
            for (auto at = line.find(text); at != std::string::npos;
                 at = line.find(text, at))
                line.replace(at, text.size(), label);
        }
    }
    return lines;
}

void write_group_summary(const PhysicalGroups& groups, std::ostream& out) {
    // Nothing at all is written, not even a heading, when there are no groups.
    if (groups.empty()) return;
    constexpr std::array<const char*, 4> kinds{"corner", "line", "surface", "block"};
    out << "Physical groups: " << groups.size() << '\n';
    for (const auto& group : groups) {
        // group.dimension indexes kinds directly, so it must be 0 to 3; counted pluralises the
        // member count, e.g. "2 surfaces".
        out << "  " << physical_group_label(group) << " (dimension " << group.dimension
            << ", tag " << group.tag << "): "
            << counted(static_cast<index_t>(group.members.size()), kinds[group.dimension])
            << '\n';
    }
}

}  // namespace ostra
