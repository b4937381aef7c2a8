#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "platform/core/mesh/mesh_factory.h"
#include "platform/core/mesh/solid_mesh_builder.h"
#include "platform/core/mesh/surface_mesh_builder.h"
#include "platform/core/model/brep_builder.h"

namespace ostra::test {

// Two blocks of every cell type, for the solver exports. Points 0..7 are the
// unit cube's corners (x fastest); 8 = (.5, .5, 1.5) is the apex of a pyramid
// on the cube's top; 9 = (2, .5, 0) and 10 = (2, .5, 1) make a prism against
// the cube's x = 1 side; 11 = (1.5, .5, 1.5). Block "solid": the hexahedron,
// the pyramid and the prism (polyhedra 0, 1, 2). The unnamed second block:
// tetrahedra (5, 7, 8, 11) against the pyramid and (5, 10, 7, 11) on the
// prism's top. Surfaces: "bottom" (the cube's bottom quadrangle), an unnamed
// one (triangle 7, 11, 8 of the first tetrahedron) and "inter face" (the
// prism's top, between the blocks). One unique vertex per point.
inline BRep make_mixed_blocks_model() {
    const std::array<Point<3>, 12> points{
        Point<3>{{0., 0., 0.}}, Point<3>{{1., 0., 0.}}, Point<3>{{0., 1., 0.}},
        Point<3>{{1., 1., 0.}}, Point<3>{{0., 0., 1.}}, Point<3>{{1., 0., 1.}},
        Point<3>{{0., 1., 1.}}, Point<3>{{1., 1., 1.}}, Point<3>{{.5, .5, 1.5}},
        Point<3>{{2., .5, 0.}}, Point<3>{{2., .5, 1.}}, Point<3>{{1.5, .5, 1.5}}};
    BRep brep;
    BRepBuilder builder{brep};
    builder.create_unique_vertices(static_cast<index_t>(points.size()));

    // Mesh vertex k of a component stands at points[uniques[k]].
    const auto bind = [&](const ComponentID& component, auto& mesh,
                          const std::vector<index_t>& uniques) {
        for (const auto unique : uniques) {
            builder.set_unique_vertex({component, mesh.create_point(points[unique])},
                                      unique);
        }
    };
    const auto add_surface = [&](std::string_view name,
                                 const std::vector<index_t>& polygon) {
        auto& surface =
            builder.modifiable_surface(builder.add_surface("PolygonalSurface3D"));
        auto mesh = create_builder(surface.modifiable_mesh());
        bind(surface.component_id(), *mesh, polygon);
        std::vector<index_t> local(polygon.size());
        for (index_t k = 0; k < local.size(); ++k) local[k] = k;
        mesh->create_polygon(local);
        builder.set_component_name(surface.component_id(), name);
    };
    add_surface("bottom", {0, 2, 3, 1});
    add_surface("", {7, 11, 8});
    add_surface("inter face", {5, 10, 7});

    auto& solid = builder.modifiable_block(builder.add_block("HybridSolid3D"));
    {
        auto mesh = create_builder(solid.modifiable_mesh());
        bind(solid.component_id(), *mesh, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        mesh->create_polyhedron(CellType::hexahedron,
                                std::array<index_t, 8>{0, 1, 3, 2, 4, 5, 7, 6});
        mesh->create_polyhedron(CellType::pyramid, std::array<index_t, 5>{4, 5, 7, 6, 8});
        mesh->create_polyhedron(CellType::prism,
                                std::array<index_t, 6>{1, 9, 3, 5, 10, 7});
        mesh->compute_polyhedron_adjacencies();
        builder.set_component_name(solid.component_id(), "solid");
    }
    auto& tetrahedra = builder.modifiable_block(builder.add_block("HybridSolid3D"));
    {
        auto mesh = create_builder(tetrahedra.modifiable_mesh());
        // Mesh vertices 0..4 stand at points 5, 7, 8, 10, 11.
        bind(tetrahedra.component_id(), *mesh, {5, 7, 8, 10, 11});
        mesh->create_polyhedron(CellType::tetrahedron,
                                std::array<index_t, 4>{0, 1, 2, 4});
        mesh->create_polyhedron(CellType::tetrahedron,
                                std::array<index_t, 4>{0, 3, 1, 4});
        mesh->compute_polyhedron_adjacencies();
    }
    return brep;
}

}  // namespace ostra::test
