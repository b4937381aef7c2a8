/*
 * Builds a SolverMesh from a BRep in two passes whose order matters. add_cells turns each block's
 * active polyhedra into cells and records in point_of_unique_vertex_ the point each unique vertex
 * became. add_surface_faces then uses that table to keep only the surface polygons whose vertices
 * are all cell points. Kept polygons become sorted point keys with their surface index, the same
 * keys facet_key builds from cells, so surface_of can match a cell facet to a surface.
 */
#include "platform/core/model/io/solver_mesh.h"

#include <algorithm>

#include "platform/core/mesh/vertex_keys.h"
#include "platform/core/model/io/solver_names.h"

namespace ostra {
namespace {

// An unnamed component gets the fallback and its position + 1, e.g. an unnamed block at index 2
// becomes "block_3".
template <typename Range>
std::vector<std::string> component_names(const Range& components,
                                         std::string_view fallback) {
    std::vector<std::string_view> names;
    for (const auto& component : components) names.push_back(component.name());
    return solver_names(names, fallback);
}

class SolverMeshMaker {
public:
    explicit SolverMeshMaker(const BRep& brep)
        : brep_(brep), point_of_unique_vertex_(brep.nb_unique_vertices(), NO_ID) {}

    // mesh_ is moved out at the end, so make runs once per maker.
    SolverMesh make() {
        mesh_.block_names = component_names(brep_.blocks(), "block");
        mesh_.surface_names = component_names(brep_.surfaces(), "surface");
        add_cells();
        add_surface_faces();
        return std::move(mesh_);
    }

private:
    void add_cells() {
        index_t block_index = 0;
        for (const auto& block : brep_.blocks()) {
            const auto& solid = block.mesh();
            // Vertices bound to no unique vertex are shared only within one block, so this table
            // restarts for each block.
            std::vector<index_t> point_of_free_vertex(solid.nb_vertices(), NO_ID);
            for (index_t polyhedron = 0; polyhedron < solid.nb_polyhedra();
                 ++polyhedron) {
                if (!solid.is_polyhedron_active(polyhedron)) continue;
                SolverMesh::Cell cell{solid.polyhedron_type(polyhedron), block_index, {}};
                cell.points.fill(NO_ID);
                const auto vertices = solid.polyhedron_vertices(polyhedron);
                for (std::size_t local = 0; local < vertices.size(); ++local) {
                    const auto unique_vertex =
                        brep_.unique_vertex({block.component_id(), vertices[local]});
                    // This is a reference into the table, so the first use stores the new point
                    // number (points are numbered by first use) and later cells reaching that
                    // vertex, from any block, reuse it.
                    auto& point = unique_vertex == NO_ID
                                      ? point_of_free_vertex[vertices[local]]
                                      : point_of_unique_vertex_[unique_vertex];
                    if (point == NO_ID) {
                        point = static_cast<index_t>(mesh_.points.size());
                        mesh_.points.push_back(solid.point(vertices[local]));
                    }
                    cell.points[local] = point;
                }
                mesh_.cells.push_back(cell);
            }
            // Counts every block, even one without active cells, so cell block indices match
            // block_names.
            ++block_index;
        }
    }

    void add_surface_faces() {
        index_t surface_index = 0;
        for (const auto& surface : brep_.surfaces()) {
            const auto& polygons = surface.mesh();
            for (index_t polygon = 0; polygon < polygons.nb_polygons(); ++polygon) {
                const auto vertices = polygons.polygon_vertices(polygon);
                // FaceKey has four slots, so larger polygons are dropped.
                if (!polygons.is_polygon_active(polygon) || vertices.size() > 4) continue;
                SolverMesh::FaceKey key;
                key.fill(NO_ID);
                bool on_cells = true;
                for (std::size_t local = 0; local < vertices.size(); ++local) {
                    const auto unique_vertex =
                        brep_.unique_vertex({surface.component_id(), vertices[local]});
                    // A vertex with no unique vertex, or whose unique vertex no cell uses, has no
                    // point, and that drops the whole polygon.
                    key[local] = unique_vertex == NO_ID
                                     ? NO_ID
                                     : point_of_unique_vertex_[unique_vertex];
                    on_cells = on_cells && key[local] != NO_ID;
                }
                if (on_cells)
                    mesh_.surface_faces.emplace_back(sorted_key(key), surface_index);
            }
            ++surface_index;
        }
        // Pairs sort by key, then by surface index, so equal keys list the lowest surface first.
        std::sort(mesh_.surface_faces.begin(), mesh_.surface_faces.end());
    }

    const BRep& brep_;
    SolverMesh mesh_;
    std::vector<index_t> point_of_unique_vertex_;
};

}  // namespace

std::optional<index_t> SolverMesh::surface_of(const FaceKey& face) const {
    // lower_bound finds the first entry whose key is not less than face; because equal keys are
    // sorted by surface, that entry holds the first surface in model order.
    const auto found = std::lower_bound(
        surface_faces.begin(), surface_faces.end(), face,
        [](const auto& entry, const FaceKey& key) { return entry.first < key; });
    if (found == surface_faces.end() || found->first != face) return std::nullopt;
    return found->second;
}

SolverMesh::FaceKey SolverMesh::facet_key(const Cell& cell, local_index_t facet) {
    const auto& descriptor = cell_descriptor(cell.type);
    FaceKey key;
    key.fill(NO_ID);
    // A triangle facet fills three slots and keeps NO_ID in the fourth, like the keys built from
    // surface triangles, so both sort alike.
    for (local_index_t k = 0; k < descriptor.facet_sizes[facet]; ++k) {
        key[k] = cell.points[descriptor.facet_vertices[facet][k]];
    }
    return sorted_key(key);
}

SolverMesh solver_mesh(const BRep& brep) {
    return SolverMeshMaker{brep}.make();
}

}  // namespace ostra
