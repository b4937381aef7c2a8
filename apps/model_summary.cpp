#include "apps/model_summary.h"

#include <array>

#include "platform/core/geometry/bounding_box.h"
#include "platform/core/mesh/edged_curve.h"
#include "platform/core/mesh/point_set.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/mesh/surface_mesh.h"

namespace ostra {
namespace {

index_t nb_relations(const BRep& brep, RelationType type) {
    index_t count = 0;
    for (const auto& relation : brep.relations().relations()) {
        if (relation.type == type) ++count;
    }
    return count;
}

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
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string name_of(const Component& component) {
    return component.name().empty() ? component.id().string()
                                    : std::string{component.name()};
}

void write_block(const Block3D& block, std::ostream& out) {
    const auto& mesh = block.mesh();
    std::array<index_t, 4> per_type{};
    for (index_t p = 0; p < mesh.nb_polyhedra(); ++p) {
        ++per_type[static_cast<std::size_t>(mesh.polyhedron_type(p))];
    }
    out << "  Block " << name_of(block) << ": " << mesh.type_name() << ", "
        << mesh.nb_vertices() << " vertices, " << mesh.nb_polyhedra() << " polyhedra";
    for (std::size_t type = 0; type < per_type.size(); ++type) {
        if (per_type[type] == 0) continue;
        constexpr std::array<const char*, 4> plurals{"tetrahedra", "pyramids", "prisms",
                                                     "hexahedra"};
        out << ", " << per_type[type] << " "
            << (per_type[type] > 1 ? plurals[type]
                                   : cell_type_name(static_cast<CellType>(type)).data());
    }
    out << '\n';
}

void write_surfaces(const BRep& brep, std::ostream& out) {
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

}  // namespace

void write_model_summary(const BRep& brep, std::ostream& out) {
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
    for (const auto& block : brep.blocks()) write_block(block, out);
    write_surfaces(brep, out);
    index_t edges = 0;
    for (const auto& line : brep.lines()) edges += line.mesh().nb_edges();
    out << "  Lines: " << edges << " edges\n";
}

void write_group_summary(const PhysicalGroups& groups, std::ostream& out) {
    if (groups.empty()) return;
    constexpr std::array<const char*, 4> kinds{"corner", "line", "surface", "block"};
    out << "Physical groups: " << groups.size() << '\n';
    for (const auto& group : groups) {
        out << "  " << physical_group_label(group) << " (dimension " << group.dimension
            << ", tag " << group.tag << "): "
            << counted(static_cast<index_t>(group.members.size()), kinds[group.dimension])
            << '\n';
    }
}

}  // namespace ostra
