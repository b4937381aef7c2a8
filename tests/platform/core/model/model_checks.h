/*
 * Shared gtest checks on a BRep's unique vertex bindings. `expect_unique_vertices_consistent`
 * checks both directions: each bound component mesh vertex is listed once by its unique vertex,
 * and each listed entry maps back. Matching counts then rule out stray entries.
 * `expect_unique_vertex_points_agree` uses `point_of` to check that all vertices of one unique
 * vertex share a point. `ids` collects component uuids for order comparisons.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/core/model/brep.h"

// Checks shared by the model tests.
namespace ostra::test {

// The uuids of a range of components, in its order.
template <typename Range>
std::vector<uuid> ids(const Range& range) {
    std::vector<uuid> result;
    for (const auto& component : range) result.push_back(component.id());
    return result;
}

// Every bound component mesh vertex is listed by its unique vertex, and
// every listed one maps back.
inline void expect_unique_vertices_consistent(const BRep& model) {
    // Counts bound vertices over all four component kinds, to compare with the total listed below.
    index_t nb_bound = 0;
    const auto check_component = [&](const auto& component) {
        const auto& mesh = component.mesh();
        for (index_t vertex = 0; vertex < mesh.nb_vertices(); ++vertex) {
            const auto unique_vertex =
                model.unique_vertex({component.component_id(), vertex});
            // Unbound vertices are allowed and are not counted.
            if (unique_vertex == NO_ID) continue;
            ++nb_bound;
            // A failed ASSERT returns only from the lambda, skipping the rest of that component's
            // vertices but not the other components.
            ASSERT_LT(unique_vertex, model.nb_unique_vertices());
            const auto& listed = model.component_mesh_vertices(unique_vertex);
            // Exactly one entry is expected, so a duplicate fails as well as a missing one.
            EXPECT_EQ(std::count(listed.begin(), listed.end(),
                                 ComponentMeshVertex{component.component_id(), vertex}),
                      1)
                << component.component_id().string() << " vertex " << vertex;
        }
    };
    for (const auto& corner : model.corners()) check_component(corner);
    for (const auto& line : model.lines()) check_component(line);
    for (const auto& surface : model.surfaces()) check_component(surface);
    for (const auto& block : model.blocks()) check_component(block);

    index_t nb_listed = 0;
    for (index_t unique_vertex = 0; unique_vertex < model.nb_unique_vertices();
         ++unique_vertex) {
        const auto& listed = model.component_mesh_vertices(unique_vertex);
        nb_listed += static_cast<index_t>(listed.size());
        for (const auto& component_mesh_vertex : listed) {
            EXPECT_EQ(model.unique_vertex(component_mesh_vertex), unique_vertex);
        }
    }
    // Every listed entry maps back and the totals are equal, so no list holds more than the bound
    // vertices.
    EXPECT_EQ(nb_listed, nb_bound);
}

// The point of a component mesh vertex.
inline const Point<3>& point_of(const BRep& model, const ComponentMeshVertex& value) {
    const auto& id = value.component_id.id();
    // Dimension 0 is a corner, 1 a line and 2 a surface. Any other value is read as a block.
    switch (value.component_id.type().dimension()) {
        case 0:
            return model.corner(id).mesh().point(value.vertex);
        case 1:
            return model.line(id).mesh().point(value.vertex);
        case 2:
            return model.surface(id).mesh().point(value.vertex);
        default:
            return model.block(id).mesh().point(value.vertex);
    }
}

// All component mesh vertices of each unique vertex stand at one point.
inline void expect_unique_vertex_points_agree(const BRep& model) {
    for (index_t unique_vertex = 0; unique_vertex < model.nb_unique_vertices();
         ++unique_vertex) {
        const auto& listed = model.component_mesh_vertices(unique_vertex);
        for (const auto& component_mesh_vertex : listed) {
            // Points must be exactly equal. Each is compared with the first entry of its list.
            EXPECT_EQ(point_of(model, component_mesh_vertex),
                      point_of(model, listed.front()))
                << "unique vertex " << unique_vertex;
        }
    }
}

}  // namespace ostra::test
