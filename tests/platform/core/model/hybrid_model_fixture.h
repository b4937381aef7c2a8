#pragma once

#include <array>
#include <string>

#include "platform/core/basic/attribute_manager.h"
#include "platform/core/mesh/edged_curve_builder.h"
#include "platform/core/mesh/mesh_factory.h"
#include "platform/core/mesh/point_set_builder.h"
#include "platform/core/mesh/solid_mesh_builder.h"
#include "platform/core/mesh/surface_mesh_builder.h"
#include "platform/core/model/brep_builder.h"

namespace ostra::test {

// A small model of every element kind: a block of one hexahedron (the unit
// cube) topped by a pyramid (apex at z = 1.5), a surface of one quadrangle
// (the cube's bottom) bounding it, a line (the bottom's first edge) bounding
// the surface, and a named corner at the origin bounding the line. One unique
// vertex per point (the cube's eight corners x fastest, then the apex), bound
// in every mesh that has the point. The block's polyhedra carry a double
// attribute "quality" (1 then 2).
inline BRep make_hybrid_model() {
    const std::array<Point<3>, 9> points{
        Point<3>{{0., 0., 0.}}, Point<3>{{1., 0., 0.}}, Point<3>{{0., 1., 0.}},
        Point<3>{{1., 1., 0.}}, Point<3>{{0., 0., 1.}}, Point<3>{{1., 0., 1.}},
        Point<3>{{0., 1., 1.}}, Point<3>{{1., 1., 1.}}, Point<3>{{.5, .5, 1.5}}};
    BRep brep;
    BRepBuilder builder{brep};
    builder.create_unique_vertices(static_cast<index_t>(points.size()));

    const auto corner_id = builder.add_corner();
    auto& corner = builder.modifiable_corner(corner_id);
    create_builder(corner.modifiable_mesh())->create_point(points[0]);
    builder.set_unique_vertex({corner.component_id(), 0}, 0);
    builder.set_component_name(corner.component_id(), "origin");

    const auto line_id = builder.add_line();
    auto& line = builder.modifiable_line(line_id);
    {
        auto mesh = create_builder(line.modifiable_mesh());
        for (const index_t unique : {0U, 1U}) {
            builder.set_unique_vertex(
                {line.component_id(), mesh->create_point(points[unique])}, unique);
        }
        mesh->create_edge(0, 1);
    }

    const auto surface_id = builder.add_surface("PolygonalSurface3D");
    auto& surface = builder.modifiable_surface(surface_id);
    {
        auto mesh = create_builder(surface.modifiable_mesh());
        for (const index_t unique : {0U, 2U, 3U, 1U}) {
            builder.set_unique_vertex(
                {surface.component_id(), mesh->create_point(points[unique])}, unique);
        }
        mesh->create_polygon(std::array<index_t, 4>{0, 1, 2, 3});
    }

    const auto block_id = builder.add_block("HybridSolid3D");
    auto& block = builder.modifiable_block(block_id);
    {
        auto mesh = create_builder(block.modifiable_mesh());
        for (index_t unique = 0; unique < points.size(); ++unique) {
            builder.set_unique_vertex(
                {block.component_id(), mesh->create_point(points[unique])}, unique);
        }
        mesh->create_polyhedron(CellType::hexahedron,
                                std::array<index_t, 8>{0, 1, 3, 2, 4, 5, 7, 6});
        mesh->create_polyhedron(CellType::pyramid, std::array<index_t, 5>{4, 5, 7, 6, 8});
        mesh->compute_polyhedron_adjacencies();
        auto quality =
            block.mesh()
                .polyhedron_attribute_manager()
                .find_or_create_attribute<VariableAttribute, double>("quality", 0.);
        quality->set_value(0, 1.);
        quality->set_value(1, 2.);
    }

    builder.add_boundary_relation(corner.component_id(), line.component_id());
    builder.add_boundary_relation(line.component_id(), surface.component_id());
    builder.add_boundary_relation(surface.component_id(), block.component_id());
    return brep;
}

}  // namespace ostra::test
