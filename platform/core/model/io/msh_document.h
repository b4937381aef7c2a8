#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/basic/common.h"

namespace ostra {

// The content of a gmsh MSH 4.1 file that a model is built from, as read,
// before any model exists: entities with their boundaries, nodes and
// element blocks. Tags are the file's own.
struct MshDocument {
    struct Entity {
        int tag{0};
        // For a point entity, its position; otherwise the bounding box corners.
        std::array<double, 3> min{};
        std::array<double, 3> max{};
        std::vector<int> physical_tags;
        // Tags of the entities of dimension - 1 that bound this one, without
        // the orientation sign.
        std::vector<int> boundary_tags;
    };

    struct ElementBlock {
        int entity_dimension{0};
        int entity_tag{0};
        int element_type{0};
        index_t nodes_per_element{0};
        std::vector<std::uint64_t> element_tags;
        // nodes_per_element node tags per element, element after element.
        std::vector<std::uint64_t> node_tags;

        index_t nb_elements() const { return static_cast<index_t>(element_tags.size()); }
    };

    // A name of the $PhysicalNames section.
    struct PhysicalName {
        int dimension{0};
        int tag{0};
        std::string name;
    };

    // entities[d]: the entities of dimension d (0 points, 1 curves, 2 surfaces, 3 volumes).
    std::array<std::vector<Entity>, 4> entities;
    // Node tags and their coordinates, in file order.
    std::vector<std::uint64_t> node_tags;
    std::vector<std::array<double, 3>> node_coordinates;
    std::vector<ElementBlock> element_blocks;
    std::vector<PhysicalName> physical_names;
    bool binary{false};
};

// Gmsh element type codes this library reads and writes.
namespace msh_element_type {
inline constexpr int line = 1;
inline constexpr int triangle = 2;
inline constexpr int quadrangle = 3;
inline constexpr int tetrahedron = 4;
inline constexpr int hexahedron = 5;
inline constexpr int prism = 6;
inline constexpr int pyramid = 7;
inline constexpr int point = 15;
}  // namespace msh_element_type

// Number of nodes of a supported element type, 0 for any other type.
index_t msh_nodes_per_element(int element_type);

}  // namespace ostra
