#include "platform/core/model/component_mesh_conversion.h"

#include <string>
#include <vector>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/core/mesh/surface_mesh_builder.h"
#include "platform/core/mesh/tetrahedral_solid.h"
#include "platform/core/mesh/tetrahedral_solid_builder.h"
#include "platform/core/mesh/triangulated_surface.h"
#include "platform/core/model/component_mesh_factory.h"

namespace ostra {
namespace {

[[noreturn]] void throw_error(std::string_view caller, const std::string& message) {
    throw OpenOstraPlatformException("Model", "[" + std::string{caller} + "] " + message);
}

// Moves the attributes of `from` to `to`, whose elements are those of `from`
// in the same order, except `points` (owned by each mesh) and the
// unique-vertex binding (moved by the BRepBuilder).
void move_attributes(AttributeManager& from, AttributeManager& to) {
    for (const auto& name : from.attribute_names()) {
        if (name == "points" || name == VertexIdentifier::attribute_name()) continue;
        to.register_attribute(name, from.find_attribute_base(name));
        from.delete_attribute(name);
    }
}

// As move_attributes, for edge or facet tables, whose numbering (order of
// first use) may differ: `new_entry(old entry)` gives the new number.
template <typename NewEntry>
void move_table_attributes(AttributeManager& from, AttributeManager& to,
                           index_t nb_new_entries, const NewEntry& new_entry) {
    move_attributes(from, to);
    std::vector<index_t> old_to_new(from.nb_elements());
    for (index_t entry = 0; entry < old_to_new.size(); ++entry)
        old_to_new[entry] = new_entry(entry);
    to.remap(old_to_new, nb_new_entries);
}

void move_edge_attributes(const MeshEdges& from, const MeshEdges& to) {
    move_table_attributes(
        from.edge_attribute_manager(), to.edge_attribute_manager(), to.nb_edges(),
        [&](index_t edge) {
            return to.edge_from_vertices(from.edge_vertices(edge)).value_or(NO_ID);
        });
}

void copy_vertices(const VertexSet<3>& from, VertexSetBuilder<3>& to) {
    to.create_vertices(from.nb_vertices());
    for (index_t vertex = 0; vertex < from.nb_vertices(); ++vertex) {
        to.set_point(vertex, from.point(vertex));
    }
}

std::unique_ptr<SurfaceMesh<3>> converted_surface_mesh(const SurfaceMesh<3>& mesh,
                                                       std::string_view type_name) {
    auto converted = create_surface_mesh(type_name);
    auto builder = SurfaceMeshBuilder<3>::create(*converted);
    copy_vertices(mesh, *builder);
    for (index_t polygon = 0; polygon < mesh.nb_polygons(); ++polygon) {
        builder->create_polygon(mesh.polygon_vertices(polygon));
    }
    for (index_t polygon = 0; polygon < mesh.nb_polygons(); ++polygon) {
        for (local_index_t edge = 0; edge < mesh.nb_polygon_edges(polygon); ++edge) {
            if (const auto adjacent = mesh.polygon_adjacent({polygon, edge})) {
                builder->set_polygon_adjacent({polygon, edge}, *adjacent);
            }
        }
    }
    move_attributes(mesh.vertex_attribute_manager(),
                    converted->vertex_attribute_manager());
    move_attributes(mesh.polygon_attribute_manager(),
                    converted->polygon_attribute_manager());
    if (mesh.are_edges_enabled()) {
        converted->enable_edges();
        move_edge_attributes(mesh.edges(), converted->edges());
    }
    return converted;
}

// Creates the polyhedra of `mesh`, in order, in `converted`.
void copy_polyhedra(const SolidMesh<3>& mesh, SolidMesh<3>& converted) {
    if (auto* tetrahedral = dynamic_cast<TetrahedralSolid<3>*>(&converted)) {
        auto builder = TetrahedralSolidBuilder<3>::create(*tetrahedral);
        for (index_t polyhedron = 0; polyhedron < mesh.nb_polyhedra(); ++polyhedron) {
            const auto vertices = mesh.polyhedron_vertices(polyhedron);
            builder->create_tetrahedron(
                {vertices[0], vertices[1], vertices[2], vertices[3]});
        }
        return;
    }
    auto builder =
        HybridSolidBuilder<3>::create(dynamic_cast<HybridSolid<3>&>(converted));
    for (index_t polyhedron = 0; polyhedron < mesh.nb_polyhedra(); ++polyhedron) {
        const auto vertices = mesh.polyhedron_vertices(polyhedron);
        switch (mesh.polyhedron_type(polyhedron)) {
            case CellType::tetrahedron:
                builder->create_tetrahedron(
                    {vertices[0], vertices[1], vertices[2], vertices[3]});
                break;
            case CellType::pyramid:
                builder->create_pyramid(
                    {vertices[0], vertices[1], vertices[2], vertices[3], vertices[4]});
                break;
            case CellType::prism:
                builder->create_prism({vertices[0], vertices[1], vertices[2], vertices[3],
                                       vertices[4], vertices[5]});
                break;
            case CellType::hexahedron:
                builder->create_hexahedron({vertices[0], vertices[1], vertices[2],
                                            vertices[3], vertices[4], vertices[5],
                                            vertices[6], vertices[7]});
                break;
        }
    }
}

std::unique_ptr<SolidMesh<3>> converted_block_mesh(const SolidMesh<3>& mesh,
                                                   std::string_view type_name) {
    auto converted = create_block_mesh(type_name);
    auto builder = SolidMeshBuilder<3>::create(*converted);
    copy_vertices(mesh, *builder);
    copy_polyhedra(mesh, *converted);
    for (index_t polyhedron = 0; polyhedron < mesh.nb_polyhedra(); ++polyhedron) {
        for (local_index_t facet = 0; facet < mesh.nb_polyhedron_facets(polyhedron);
             ++facet) {
            if (const auto adjacent = mesh.polyhedron_adjacent({polyhedron, facet})) {
                builder->set_polyhedron_adjacent({polyhedron, facet}, *adjacent);
            }
        }
    }
    move_attributes(mesh.vertex_attribute_manager(),
                    converted->vertex_attribute_manager());
    move_attributes(mesh.polyhedron_attribute_manager(),
                    converted->polyhedron_attribute_manager());
    if (mesh.are_edges_enabled()) {
        converted->enable_edges();
        move_edge_attributes(mesh.edges(), converted->edges());
    }
    if (mesh.are_facets_enabled()) {
        converted->enable_facets();
        const auto& old_facets = mesh.facets();
        const auto& new_facets = converted->facets();
        move_table_attributes(
            old_facets.facet_attribute_manager(), new_facets.facet_attribute_manager(),
            new_facets.nb_facets(), [&](index_t facet) {
                return new_facets.facet_from_vertices(old_facets.facet_vertices(facet))
                    .value_or(NO_ID);
            });
    }
    return converted;
}

}  // namespace

void convert_surface_mesh(const BRep& model, BRepBuilder& builder,
                          const Surface3D& surface, std::string_view type_name) {
    const auto& mesh = model.surface(surface.id()).mesh();
    if (mesh.type_name() == type_name) return;
    if (type_name == TriangulatedSurface<3>::type_name_static()) {
        for (index_t polygon = 0; polygon < mesh.nb_polygons(); ++polygon) {
            if (mesh.nb_polygon_vertices(polygon) == 3) continue;
            throw_error("convert_surface_mesh",
                        "Polygon " + std::to_string(polygon) + " of Surface " +
                            surface.id().string() + " has " +
                            std::to_string(mesh.nb_polygon_vertices(polygon)) +
                            " vertices: it cannot be stored as " +
                            std::string{type_name});
        }
    }
    builder.update_surface_mesh(surface, converted_surface_mesh(mesh, type_name),
                                UniqueVertexBindings::keep);
}

void convert_block_mesh(const BRep& model, BRepBuilder& builder, const Block3D& block,
                        std::string_view type_name) {
    const auto& mesh = model.block(block.id()).mesh();
    if (mesh.type_name() == type_name) return;
    if (type_name == TetrahedralSolid<3>::type_name_static()) {
        for (index_t polyhedron = 0; polyhedron < mesh.nb_polyhedra(); ++polyhedron) {
            const auto type = mesh.polyhedron_type(polyhedron);
            if (type == CellType::tetrahedron) continue;
            throw_error("convert_block_mesh",
                        "Polyhedron " + std::to_string(polyhedron) + " of Block " +
                            block.id().string() + " is a " +
                            std::string{cell_type_name(type)} +
                            ": it cannot be stored as " + std::string{type_name});
        }
    }
    builder.update_block_mesh(block, converted_block_mesh(mesh, type_name),
                              UniqueVertexBindings::keep);
}

}  // namespace ostra
