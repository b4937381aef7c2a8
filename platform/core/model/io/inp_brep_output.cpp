/*
 * Writes a model's volume mesh as an Abaqus/CalculiX input deck. InpWriter takes the merged mesh
 * from solver_mesh and writes, in order: nodes; elements block by block; element sets per block
 * and for the whole model; one node set and element-face surface per model surface; and the
 * surface and block physical groups. Element numbers, block ranges and face-to-surface matches are
 * recorded while elements are written, and the surface and group sections read them, so write's
 * order is required. commit is called once all sections are written.
 */
#include "platform/core/model/io/inp_brep_output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <vector>

#include "platform/core/basic/text_output.h"
#include "platform/core/mesh/vertex_keys.h"
#include "platform/core/model/io/solver_mesh.h"
#include "platform/core/model/io/solver_names.h"

namespace ostra {
namespace {

// The nodes (by node position) of each face label, S1 first; a triangle
// repeats a node.
using InpFaces = std::array<std::array<local_index_t, 4>, 6>;

// How the solvers read one of our cell types: the element type, our local
// vertex at each of their node positions, and their face labels.
struct InpElement {
    // Our cell type, which selects which cells get this entry.
    CellType cell_type;
    std::string_view name;
    local_index_t nb_nodes;
    // Our local vertex at each solver node position; only the first nb_nodes are used.
    std::array<local_index_t, 8> local_vertices;
    local_index_t nb_faces;
    // Per face label, the node positions of its corners; only the first nb_faces are used.
    InpFaces faces;
};

// Shared by hexahedron and pyramid. With the pyramid's nodes 0, 1, 2, 3, 4, 4, 4, 4, face S2
// collapses to the apex alone and S3 {0, 4, 5, 1} to nodes 0, 4, 1, a triangle.
constexpr InpFaces BRICK_FACES{
    {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}}};

// In the order each block's elements are written. The pyramid's apex
// stands at the four top nodes of a brick that collapses onto it.
constexpr std::array<InpElement, 4> INP_ELEMENTS{{
    {CellType::tetrahedron,
     "C3D4",
     4,
     {0, 1, 2, 3},
     4,
     {{{0, 1, 2, 2}, {0, 3, 1, 1}, {1, 3, 2, 2}, {2, 3, 0, 0}}}},
    {CellType::prism,
     "C3D6",
     6,
     {0, 1, 2, 3, 4, 5},
     5,
     {{{0, 1, 2, 2}, {3, 5, 4, 4}, {0, 3, 4, 1}, {1, 4, 5, 2}, {2, 5, 3, 0}}}},
    {CellType::hexahedron, "C3D8", 8, {0, 1, 2, 3, 4, 5, 6, 7}, 6, BRICK_FACES},
    {CellType::pyramid, "C3D8", 8, {0, 1, 2, 3, 4, 4, 4, 4}, 6, BRICK_FACES},
}};

// Abaqus reads at most 16 values on a data line.
constexpr std::size_t values_per_line = 16;

class InpWriter {
public:
    // component_groups reads mesh_'s names, which works because mesh_ is declared, and so
    // initialized, before groups_.
    InpWriter(const BRep& brep, std::string_view path, const InpOptions& options,
              const PhysicalGroups& groups)
        : mesh_(solver_mesh(brep)),
          out_(std::string{path}),
          options_(options),
          groups_(component_groups(brep, groups)) {}

    void write() {
        out_ << "** Written by Ostra-Hybrid: " << mesh_.points.size() << " nodes, "
             << mesh_.cells.size() << " elements\n";
        write_nodes();
        write_elements();
        write_surfaces();
        write_groups();
        out_.commit();
    }

private:
    // `face` is 0-based and written as S<face + 1>.
    struct ElementFace {
        index_t element;
        local_index_t face;
    };

    // A group of blocks or surfaces by their positions in model order.
    struct ComponentGroup {
        int dimension;
        std::string name;
        std::vector<index_t> members;
    };

    // The block and surface groups, named so that no name meets a set the
    // file already has.
    std::vector<ComponentGroup> component_groups(const BRep& brep,
                                                 const PhysicalGroups& groups) const {
        std::vector<ComponentGroup> result;
        std::vector<std::string> labels;
        for (const auto& group : groups_in_model(groups, brep)) {
            // Only surface and block groups are kept; groups of lower dimension have no elements
            // in this file.
            if (group.dimension < 2) continue;
            ComponentGroup members{group.dimension, {}, {}};
            const auto add_positions = [&](const auto& components) {
                // Position counts every component in model order, member or not. write_groups uses
                // these positions as indices into block_ranges_ and surface_faces_.
                index_t position = 0;
                for (const auto& component : components) {
                    if (std::find(group.members.begin(), group.members.end(),
                                  component.id()) != group.members.end())
                        members.members.push_back(position);
                    ++position;
                }
            };
            if (group.dimension == 3) {
                add_positions(brep.blocks());
            } else {
                add_positions(brep.surfaces());
            }
            result.push_back(std::move(members));
            labels.push_back(physical_group_label(group));
        }
        // Reserved names come first, then the mesh's block and surface names, then the group
        // labels. Only the entries from nb_taken on are read back as group names.
        std::vector<std::string_view> names{"NALL", "EALL"};
        names.insert(names.end(), mesh_.block_names.begin(), mesh_.block_names.end());
        names.insert(names.end(), mesh_.surface_names.begin(), mesh_.surface_names.end());
        const auto nb_taken = names.size();
        names.insert(names.end(), labels.begin(), labels.end());
        const auto unique = solver_names(names, "group");
        for (std::size_t g = 0; g < result.size(); ++g) result[g].name = unique[nb_taken + g];
        return result;
    }
    void write_nodes() {
        // Node numbers are 1-based: point p is written as node p + 1.
        out_ << "*NODE, NSET=NALL\n";
        for (std::size_t point = 0; point < mesh_.points.size(); ++point) {
            const auto& position = mesh_.points[point];
            out_ << point + 1;
            for (local_index_t k = 0; k < 3; ++k) write_coordinate(position.value(k));
            out_ << '\n';
        }
    }

    // CalculiX reads 20 characters of a number at most: the shortest exact
    // form when it fits, else 13 significant digits (20 characters with the
    // sign and a three-digit exponent).
    void write_coordinate(double value) {
        // Example: -1.2345678901234567e-100 takes 24 characters in shortest form, so it is
        // rewritten as -1.234567890123e-100, exactly 20.
        constexpr std::size_t max_characters = 20;
        std::array<char, 32> digits;
        auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
        if (static_cast<std::size_t>(end - digits.data()) > max_characters) {
            end = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                std::chars_format::scientific, 12)
                      .ptr;
        }
        out_ << ", "
             << std::string_view{digits.data(),
                                 static_cast<std::size_t>(end - digits.data())};
    }

    void write_elements() {
        surface_faces_.resize(mesh_.surface_names.size());
        index_t element = 0;
        std::size_t cell = 0;
        for (index_t block = 0; block < mesh_.block_names.size(); ++block) {
            const auto first_cell = cell;
            while (cell < mesh_.cells.size() && mesh_.cells[cell].block == block) ++cell;
            // Starts as an empty range (first > last) and is closed after the block's elements.
            // Example: block 0 with 5 elements gets [1, 5], and a following empty block gets [6,
            // 5] and no ELSET.
            block_ranges_.push_back({element + 1, element});
            // One ELEMENT header per type actually present, in INP_ELEMENTS order, so a block's
            // element numbers are consecutive and GENERATE can cover them.
            for (const auto& type : INP_ELEMENTS) {
                bool header = false;
                for (auto member = first_cell; member < cell; ++member) {
                    if (mesh_.cells[member].type != type.cell_type) continue;
                    if (!header) {
                        out_ << "*ELEMENT, TYPE=" << element_name(type) << '\n';
                        header = true;
                    }
                    write_element(++element, mesh_.cells[member], type);
                }
            }
            block_ranges_.back()[1] = element;
        }
        for (index_t block = 0; block < block_ranges_.size(); ++block) {
            const auto [first, last] = block_ranges_[block];
            if (first > last) continue;
            out_ << "*ELSET, ELSET=" << mesh_.block_names[block] << ", GENERATE\n"
                 << first << ", " << last << ", 1\n";
        }
        // EALL is written only when there is at least one element.
        if (element > 0)
            out_ << "*ELSET, ELSET=EALL, GENERATE\n1, " << element << ", 1\n";
    }

    std::string_view element_name(const InpElement& type) const {
        const bool incompatible_modes =
            type.cell_type == CellType::hexahedron &&
            options_.hexahedra == InpHexahedron::incompatible_modes;
        // Only hexahedra become C3D8I; pyramids keep C3D8 even under that option.
        return incompatible_modes ? "C3D8I" : type.name;
    }

    void write_element(index_t element, const SolverMesh::Cell& cell,
                       const InpElement& type) {
        std::array<index_t, 8> nodes;
        out_ << element;
        for (local_index_t node = 0; node < type.nb_nodes; ++node) {
            // Solver node position `node` takes our local vertex local_vertices[node] of the cell.
            nodes[node] = cell.points[type.local_vertices[node]];
            out_ << ", " << nodes[node] + 1;
        }
        out_ << '\n';
        for (local_index_t face = 0; face < type.nb_faces; ++face) {
            SolverMesh::FaceKey key;
            for (local_index_t k = 0; k < 4; ++k) key[k] = nodes[type.faces[face][k]];
            // Repeated nodes are dropped before the lookup, so triangle faces of any element match
            // the surface key of the same three points.
            const auto surface = mesh_.surface_of(distinct_points(key));
            if (surface) surface_faces_[*surface].push_back({element, face});
        }
    }

    // A face key from a face's nodes, where a triangle repeats a node (the
    // faces of a tetrahedron, a prism's ends, a pyramid's sides).
    static SolverMesh::FaceKey distinct_points(SolverMesh::FaceKey nodes) {
        // After sorting, duplicates are moved to the end and filled with NO_ID. Example: nodes 7,
        // 3, 7, 5 become 3, 5, 7, NO_ID.
        nodes = sorted_key(nodes);
        const auto end = std::unique(nodes.begin(), nodes.end());
        std::fill(end, nodes.end(), NO_ID);
        return nodes;
    }

    void write_surfaces() {
        const auto points = surface_points();
        for (index_t surface = 0; surface < surface_faces_.size(); ++surface) {
            const auto& faces = surface_faces_[surface];
            // A surface that no element face matched gets neither a node set nor a surface.
            if (faces.empty()) continue;
            write_surface(mesh_.surface_names[surface], points[surface], faces);
        }
    }

    void write_surface(std::string_view name, const std::vector<index_t>& points,
                       const std::vector<ElementFace>& faces) {
        out_ << "*NSET, NSET=" << name << '\n';
        write_values(points);
        out_ << "*SURFACE, NAME=" << name << ", TYPE=ELEMENT\n";
        for (const auto& [element, face] : faces) {
            out_ << element << ", S" << face + 1 << '\n';
        }
    }

    // Block groups become element sets from the recorded block ranges. Surface groups become a
    // node set and surface spanning their member surfaces.
    void write_groups() {
        const auto points = surface_points();
        for (const auto& group : groups_) {
            if (group.dimension == 3) {
                std::vector<index_t> elements;
                for (const auto block : group.members) {
                    const auto [first, last] = block_ranges_[block];
                    // An empty block range (first > last) adds no elements.
                    for (auto element = first; element <= last; ++element)
                        elements.push_back(element);
                }
                // A group whose blocks hold no elements is not written.
                if (elements.empty()) continue;
                out_ << "*ELSET, ELSET=" << group.name << '\n';
                write_values(elements);
                continue;
            }
            std::vector<index_t> group_points;
            std::vector<ElementFace> faces;
            for (const auto surface : group.members) {
                group_points.insert(group_points.end(), points[surface].begin(),
                                    points[surface].end());
                faces.insert(faces.end(), surface_faces_[surface].begin(),
                             surface_faces_[surface].end());
            }
            if (faces.empty()) continue;
            // Member surfaces may share points, so the merged list is sorted and deduplicated.
            std::sort(group_points.begin(), group_points.end());
            group_points.erase(std::unique(group_points.begin(), group_points.end()),
                               group_points.end());
            write_surface(group.name, group_points, faces);
        }
    }

    // Per surface, the node numbers of its points, increasing.
    std::vector<std::vector<index_t>> surface_points() const {
        // Node numbers are already 1-based here, and NO_ID padding from triangle keys is skipped.
        std::vector<std::vector<index_t>> points(mesh_.surface_names.size());
        for (const auto& [key, surface] : mesh_.surface_faces) {
            for (const auto point : key) {
                if (point != NO_ID) points[surface].push_back(point + 1);
            }
        }
        for (auto& list : points) {
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
        }
        return points;
    }

    void write_values(const std::vector<index_t>& values) {
        for (std::size_t k = 0; k < values.size(); ++k) {
            out_ << values[k];
            // A line ends after every 16th value and after the last. Example: 20 values give a
            // line of 16 and a line of 4; an empty list writes nothing.
            out_ << (k + 1 == values.size() || (k + 1) % values_per_line == 0 ? "\n"
                                                                              : ", ");
        }
    }

    SolverMesh mesh_;
    TextOutput out_;
    InpOptions options_;
    std::vector<ComponentGroup> groups_;
    // Per block, its first and last element numbers (first > last: none).
    std::vector<std::array<index_t, 2>> block_ranges_;
    // Per surface, the element faces matched to it while elements were written.
    std::vector<std::vector<ElementFace>> surface_faces_;
};

}  // namespace

void export_inp_brep(const BRep& brep, std::string_view path) {
    // Default options and no groups.
    export_inp_brep(brep, path, InpOptions{});
}

void export_inp_brep(const BRep& brep, std::string_view path, const InpOptions& options) {
    export_inp_brep(brep, path, options, {});
}

void export_inp_brep(const BRep& brep, std::string_view path, const InpOptions& options,
                     const PhysicalGroups& groups) {
    InpWriter{brep, path, options, groups}.write();
}

}  // namespace ostra
