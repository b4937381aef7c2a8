#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/core/basic/common.h"

namespace ostra {

enum class CellType : std::uint8_t { tetrahedron, pyramid, prism, hexahedron };

// The local numbering of one cell type, the single source every solid mesh
// query uses. A cell is positively oriented when its signed volume is
// positive: for a tetrahedron (0, 1, 2, 3), vertex 3 lies on the side of
// triangle (0, 1, 2) its right-hand normal points to; pyramids, prisms and
// hexahedra list a base (a bottom polygon) whose right-hand normal points to
// the apex or the top polygon, which lists its vertices above the base's in
// the same order. Facet vertex lists are ordered so that their right-hand
// normal points INTO a positively oriented cell; a facet shared by two cells
// is therefore listed in opposite orders by them.
struct CellDescriptor {
    CellType type;
    local_index_t nb_vertices;
    local_index_t nb_facets;
    local_index_t nb_edges;
    std::array<local_index_t, 6> facet_sizes;
    std::array<std::array<local_index_t, 4>, 6> facet_vertices;
    std::array<std::array<local_index_t, 2>, 12> edge_vertices;
};

// Facet f is opposite vertex f.
inline constexpr CellDescriptor TETRAHEDRON_DESCRIPTOR{
    CellType::tetrahedron,
    4,
    4,
    6,
    {3, 3, 3, 3},
    {{{1, 3, 2}, {0, 2, 3}, {0, 3, 1}, {0, 1, 2}}},
    {{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}}};

// Base 0, 1, 2, 3 and apex 4.
inline constexpr CellDescriptor PYRAMID_DESCRIPTOR{
    CellType::pyramid,
    5,
    5,
    8,
    {4, 3, 3, 3, 3},
    {{{0, 1, 2, 3}, {0, 4, 1}, {1, 4, 2}, {2, 4, 3}, {3, 4, 0}}},
    {{{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 4}, {2, 4}, {3, 4}}}};

// Bottom triangle 0, 1, 2 and top triangle 3, 4, 5 (vertex 3 above vertex 0).
inline constexpr CellDescriptor PRISM_DESCRIPTOR{
    CellType::prism,
    6,
    5,
    9,
    {3, 3, 4, 4, 4},
    {{{0, 1, 2}, {3, 5, 4}, {0, 3, 4, 1}, {1, 4, 5, 2}, {2, 5, 3, 0}}},
    {{{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}, {0, 3}, {1, 4}, {2, 5}}}};

// Bottom quadrangle 0, 1, 2, 3 and top quadrangle 4, 5, 6, 7 (vertex 4 above
// vertex 0).
inline constexpr CellDescriptor HEXAHEDRON_DESCRIPTOR{CellType::hexahedron,
                                                      8,
                                                      6,
                                                      12,
                                                      {4, 4, 4, 4, 4, 4},
                                                      {{{0, 4, 5, 1},
                                                        {2, 6, 7, 3},
                                                        {0, 3, 7, 4},
                                                        {1, 5, 6, 2},
                                                        {0, 1, 2, 3},
                                                        {4, 7, 6, 5}}},
                                                      {{{0, 1},
                                                        {1, 2},
                                                        {2, 3},
                                                        {3, 0},
                                                        {4, 5},
                                                        {5, 6},
                                                        {6, 7},
                                                        {7, 4},
                                                        {0, 4},
                                                        {1, 5},
                                                        {2, 6},
                                                        {3, 7}}}};

// Each hexahedron corner with the three corners its edges lead to, ordered so
// that the tetrahedron they make is positive in a positively oriented
// hexahedron (its corner tetrahedra, as the scaled Jacobian uses them).
inline constexpr std::array<std::array<local_index_t, 4>, 8> HEXAHEDRON_CORNER_TETRAHEDRA{
    {{0, 1, 3, 4},
     {1, 2, 0, 5},
     {2, 3, 1, 6},
     {3, 0, 2, 7},
     {4, 7, 5, 0},
     {5, 4, 6, 1},
     {6, 5, 7, 2},
     {7, 6, 4, 3}}};

// The same for the four base corners of a pyramid; the apex is no corner of
// its own (its four edges do not meet at a trihedral angle).
inline constexpr std::array<std::array<local_index_t, 4>, 4> PYRAMID_CORNER_TETRAHEDRA{
    {{0, 1, 3, 4}, {1, 2, 0, 4}, {2, 3, 1, 4}, {3, 0, 2, 4}}};

inline constexpr std::array<const CellDescriptor*, 4> CELL_DESCRIPTORS{
    &TETRAHEDRON_DESCRIPTOR, &PYRAMID_DESCRIPTOR, &PRISM_DESCRIPTOR,
    &HEXAHEDRON_DESCRIPTOR};

inline constexpr const CellDescriptor& cell_descriptor(CellType type) {
    return *CELL_DESCRIPTORS[static_cast<std::size_t>(type)];
}

inline constexpr std::string_view cell_type_name(CellType type) {
    constexpr std::array<std::string_view, 4> names{"tetrahedron", "pyramid", "prism",
                                                    "hexahedron"};
    return names[static_cast<std::size_t>(type)];
}

// "tetrahedra", ... for counts other than one.
inline constexpr std::string_view cell_type_plural(CellType type) {
    constexpr std::array<std::string_view, 4> names{"tetrahedra", "pyramids", "prisms",
                                                    "hexahedra"};
    return names[static_cast<std::size_t>(type)];
}

}  // namespace ostra
