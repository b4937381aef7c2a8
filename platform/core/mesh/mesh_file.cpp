/*
 * Writes and reads the four kinds of mesh in the layout that mesh_file.h describes. Each writer
 * starts with the shared type name and vertex count, flattens its element connectivity into
 * arrays, and ends with the attribute blocks. Each reader fills the mesh through the builder that
 * create_builder returns. It checks every count and index before passing any of them to the
 * builder, creates all elements before setting any adjacency, and reads the attributes last, in
 * the writer's order. read_vertices only creates the vertices; their points come back with the
 * vertex attributes.
 */
#include "platform/core/mesh/mesh_file.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/mesh/attribute_file.h"

namespace ostra {
namespace {

// The type name is what read_mesh reads first to pick the class; the count is widened to 64 bits
// whatever index_t holds.
void write_vertices(BinaryFileWriter& writer, const VertexSet<3>& mesh) {
    writer.write_string(mesh.type_name());
    writer.write(std::uint64_t{mesh.nb_vertices()});
}

// read_mesh has already consumed the type name, so the reader is positioned on the vertex count.
void read_vertices(BinaryFileReader& reader, VertexSetBuilder<3>& builder) {
    // The points follow in the file: this bounds the count by the file size.
    const auto nb_vertices = reader.read_count(sizeof(Point<3>), "vertex count");
    // The vertices are created with no positions; the vertex attribute block read at the end
    // restores the points.
    builder.create_vertices(static_cast<index_t>(nb_vertices));
}

// Indices read from a file are checked before any use: each is below
// `limit`, or is NO_ID where `none` allows it.
enum class NoneIndex { forbidden, allowed };

// Both the length and every entry are checked, so callers can index the result without further
// tests. For example, with limit 5, an entry of 5 is rejected, and NO_ID passes only when `none`
// is allowed.
std::vector<index_t> read_indices(BinaryFileReader& reader, std::string_view what,
                                  std::size_t expected_count, index_t limit,
                                  NoneIndex none) {
    auto indices = reader.read_array<index_t>(what);
    if (indices.size() != expected_count) {
        reader.fail(std::string{what} + ": " + std::to_string(indices.size()) +
                    " entries where " + std::to_string(expected_count) +
                    " were expected");
    }
    for (const auto index : indices) {
        // NO_ID is tested separately because it may compare at or above `limit`, and it is only
        // acceptable as a marker of no neighbour.
        if (index >= limit && !(none == NoneIndex::allowed && index == NO_ID)) {
            reader.fail(std::string{what} + ": index " + std::to_string(index) +
                        " is out of range (" + std::to_string(limit) + " elements)");
        }
    }
    return indices;
}

}  // namespace

// A point set is just the vertex header plus its vertex attributes.
void write_mesh(BinaryFileWriter& writer, const PointSet<3>& mesh) {
    write_vertices(writer, mesh);
    write_attributes(writer, mesh.vertex_attribute_manager());
}

// The edge count is written on its own ahead of the flattened pairs, so the reader knows the array
// must hold exactly twice that many entries.
void write_mesh(BinaryFileWriter& writer, const EdgedCurve<3>& mesh) {
    write_vertices(writer, mesh);
    std::vector<index_t> vertices;
    vertices.reserve(2 * std::size_t{mesh.nb_edges()});
    for (index_t edge = 0; edge < mesh.nb_edges(); ++edge) {
        for (const auto vertex : mesh.edge_vertices(edge)) vertices.push_back(vertex);
    }
    writer.write(static_cast<std::uint32_t>(mesh.nb_edges()));
    writer.write_array(vertices);
    write_attributes(writer, mesh.vertex_attribute_manager());
    write_attributes(writer, mesh.edge_attribute_manager());
}

// Sizes, vertices and adjacents follow the same corner order: polygon by polygon, then edge by
// edge. For example, a triangle then a quadrangle give sizes {3,4}, seven vertices and seven
// adjacents. A missing neighbour is written as NO_ID.
void write_mesh(BinaryFileWriter& writer, const SurfaceMesh<3>& mesh) {
    write_vertices(writer, mesh);
    std::vector<std::uint8_t> sizes(mesh.nb_polygons());
    std::vector<index_t> vertices;
    std::vector<index_t> adjacents;
    for (index_t polygon = 0; polygon < mesh.nb_polygons(); ++polygon) {
        sizes[polygon] = mesh.nb_polygon_vertices(polygon);
        for (local_index_t edge = 0; edge < sizes[polygon]; ++edge) {
            vertices.push_back(mesh.polygon_vertex({polygon, edge}));
            adjacents.push_back(mesh.polygon_adjacent({polygon, edge}).value_or(NO_ID));
        }
    }
    writer.write_array(sizes);
    writer.write_array(vertices);
    writer.write_array(adjacents);
    write_attributes(writer, mesh.vertex_attribute_manager());
    write_attributes(writer, mesh.polygon_attribute_manager());
}

// Only the type byte of each polyhedron is stored. The reader derives each cell's vertex and facet
// counts from CELL_DESCRIPTORS, so the vertices are written per corner and the adjacents per
// facet, in polyhedron order.
void write_mesh(BinaryFileWriter& writer, const SolidMesh<3>& mesh) {
    write_vertices(writer, mesh);
    std::vector<std::uint8_t> types(mesh.nb_polyhedra());
    std::vector<index_t> vertices;
    std::vector<index_t> adjacents;
    for (index_t polyhedron = 0; polyhedron < mesh.nb_polyhedra(); ++polyhedron) {
        types[polyhedron] = static_cast<std::uint8_t>(mesh.polyhedron_type(polyhedron));
        const auto corners = mesh.polyhedron_vertices(polyhedron);
        vertices.insert(vertices.end(), corners.begin(), corners.end());
        for (local_index_t facet = 0; facet < mesh.nb_polyhedron_facets(polyhedron);
             ++facet) {
            adjacents.push_back(
                mesh.polyhedron_adjacent({polyhedron, facet}).value_or(NO_ID));
        }
    }
    writer.write_array(types);
    writer.write_array(vertices);
    writer.write_array(adjacents);
    write_attributes(writer, mesh.vertex_attribute_manager());
    write_attributes(writer, mesh.polyhedron_attribute_manager());
}

namespace detail {

// A builder that only lives for this statement is enough, because only the vertices are created
// through it.
void read_mesh_content(BinaryFileReader& reader, PointSet<3>& mesh) {
    read_vertices(reader, *create_builder(mesh));
    read_attributes(reader, mesh.vertex_attribute_manager());
}

void read_mesh_content(BinaryFileReader& reader, EdgedCurve<3>& mesh) {
    auto builder = create_builder(mesh);
    read_vertices(reader, *builder);
    // The count is widened to size_t before doubling, so that twice a large 32-bit count does not
    // wrap.
    const auto nb_edges = reader.read<std::uint32_t>("edge count");
    const auto vertices = read_indices(reader, "edge vertices", 2 * std::size_t{nb_edges},
                                       mesh.nb_vertices(), NoneIndex::forbidden);
    for (index_t edge = 0; edge < nb_edges; ++edge) {
        builder->create_edge(vertices[2 * edge], vertices[2 * edge + 1]);
    }
    read_attributes(reader, mesh.vertex_attribute_manager());
    read_attributes(reader, mesh.edge_attribute_manager());
}

void read_mesh_content(BinaryFileReader& reader, SurfaceMesh<3>& mesh) {
    auto builder = create_builder(mesh);
    read_vertices(reader, *builder);
    // Sizes come first because both later arrays take their expected length from their sum: sizes
    // {3,4} require seven vertices and seven adjacents. Any size below 3 is rejected.
    const auto sizes = reader.read_array<std::uint8_t>("polygon sizes");
    std::size_t nb_corners = 0;
    for (const auto size : sizes) {
        if (size < 3) reader.fail("a polygon of " + std::to_string(size) + " vertices");
        nb_corners += size;
    }
    // The limit is the vertex count just created, so every polygon corner names an existing
    // vertex.
    const auto vertices = read_indices(reader, "polygon vertices", nb_corners,
                                       mesh.nb_vertices(), NoneIndex::forbidden);
    const auto nb_polygons = static_cast<index_t>(sizes.size());
    // Neighbours are bounded by the polygon count read from the sizes, since the polygons
    // themselves do not exist yet.
    const auto adjacents = read_indices(reader, "adjacent polygons", nb_corners,
                                        nb_polygons, NoneIndex::allowed);
    // All polygons are created before any adjacency is set, so that every neighbour index already
    // names a polygon.
    std::size_t corner = 0;
    for (const auto size : sizes) {
        builder->create_polygon(absl::MakeConstSpan(vertices.data() + corner, size));
        corner += size;
    }
    // The corner counter walks the adjacents in the writer's order; only real neighbours are set,
    // and NO_ID entries are left as the builder made them.
    corner = 0;
    for (index_t polygon = 0; polygon < nb_polygons; ++polygon) {
        for (local_index_t edge = 0; edge < sizes[polygon]; ++edge, ++corner) {
            if (adjacents[corner] != NO_ID)
                builder->set_polygon_adjacent({polygon, edge}, adjacents[corner]);
        }
    }
    // The attributes are read after all elements exist, vertices first and polygons second, as
    // write_mesh wrote them.
    read_attributes(reader, mesh.vertex_attribute_manager());
    read_attributes(reader, mesh.polygon_attribute_manager());
}

void read_mesh_content(BinaryFileReader& reader, SolidMesh<3>& mesh) {
    auto builder = create_builder(mesh);
    read_vertices(reader, *builder);
    // Each type byte indexes CELL_DESCRIPTORS. It is checked against the table size before use,
    // and the descriptor's vertex and facet counts then give the expected array lengths.
    const auto types = reader.read_array<std::uint8_t>("cell types");
    std::size_t nb_corners = 0;
    std::size_t nb_facets = 0;
    for (const auto type : types) {
        if (type >= CELL_DESCRIPTORS.size())
            reader.fail("unknown cell type " + std::to_string(type));
        nb_corners += CELL_DESCRIPTORS[type]->nb_vertices;
        nb_facets += CELL_DESCRIPTORS[type]->nb_facets;
    }
    const auto vertices = read_indices(reader, "polyhedron vertices", nb_corners,
                                       mesh.nb_vertices(), NoneIndex::forbidden);
    const auto nb_polyhedra = static_cast<index_t>(types.size());
    const auto adjacents = read_indices(reader, "adjacent polyhedra", nb_facets,
                                        nb_polyhedra, NoneIndex::allowed);
    // The vertices are consumed in descriptor-sized runs, in the same polyhedron order as the
    // types array.
    std::size_t corner = 0;
    for (const auto type : types) {
        const auto& descriptor = *CELL_DESCRIPTORS[type];
        builder->create_polyhedron(
            descriptor.type,
            absl::MakeConstSpan(vertices.data() + corner, descriptor.nb_vertices));
        corner += descriptor.nb_vertices;
    }
    // The slot counter follows the facets polyhedron by polyhedron, which is the order write_mesh
    // used for the adjacents.
    std::size_t slot = 0;
    for (index_t polyhedron = 0; polyhedron < nb_polyhedra; ++polyhedron) {
        for (local_index_t facet = 0; facet < mesh.nb_polyhedron_facets(polyhedron);
             ++facet, ++slot) {
            if (adjacents[slot] != NO_ID)
                builder->set_polyhedron_adjacent({polyhedron, facet}, adjacents[slot]);
        }
    }
    read_attributes(reader, mesh.vertex_attribute_manager());
    read_attributes(reader, mesh.polyhedron_attribute_manager());
}

}  // namespace detail

}  // namespace ostra
