#pragma once

#include <string_view>

namespace ostra {

// The names of the arrays that save_brep_vtu writes and load_brep_vtu reads
// beside the meshes, one place for both.
namespace brep_vtu_array {
// Field data, one tuple per component in file order: its dimension (Int32),
// point count (Int32), uuid and name (String).
inline constexpr std::string_view component_dimensions = "component_dimensions";
inline constexpr std::string_view component_point_counts = "component_point_counts";
inline constexpr std::string_view component_uuids = "component_uuids";
inline constexpr std::string_view component_model_names = "component_model_names";
// Field data: per relation its type (RelationType), from and to components
// (Int32, three components).
inline constexpr std::string_view relations = "component_relations";
// Field data: per physical group its dimension and tag (Int32, two
// components) and its name (String), in the order of the cell arrays.
inline constexpr std::string_view group_keys = "physical_group_keys";
inline constexpr std::string_view group_names = "physical_group_names";
// Cell data: "group <label>" per group.
inline constexpr std::string_view group_prefix = "group ";
// Point data: the unique vertex of each point, -1 for none (Int32).
inline constexpr std::string_view unique_vertex = "unique_vertex";
// Cell data written by save_vtu: the component of each cell.
inline constexpr std::string_view component = "component";
}  // namespace brep_vtu_array

}  // namespace ostra
