/*
 * Checks which normal-constraint records FrameFieldSmoother builds for each vertex, depending on
 * what was registered before smooth_frame_field. The records come from normal_constraints() and
 * are indexed by unique vertex through records_by_vertex, which also fails the test on a duplicate
 * vertex. Expectations are derived separately from each vertex's BRep component memberships and
 * compared with parallel, which ignores sign and length. A table-driven test covers registrations
 * of the whole boundary; two more cover a single line and a gradient attribute.
 */
#include "frame_field/frame_field_smoother.h"

#include <absl/container/flat_hash_map.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "platform/core/basic/attribute_manager.h"
#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra {
namespace {

// Box model with the given cell count along each axis and default options otherwise.
BRep box(index_t cells) {
    TetrahedralBoxModelOptions options;
    options.block_cells = {cells, cells, cells};
    return create_tetrahedral_box_model(options);
}

// True when |a·b| equals |a||b| within 1e-9; for a = (0, 0, 1) and b = (0, 0, -2), |-2| - 2 = 0,
// so opposite and rescaled vectors count as parallel.
bool parallel(const Vector<3>& a, const Vector<3>& b) {
    return std::fabs(std::fabs(a.dot(b)) - a.length() * b.length()) < 1e-9;
}

// The direction of the line's first edge, used as the tangent of the whole line.
Vector<3> line_direction(const Line3D& line) {
    const auto& mesh = line.mesh();
    return Vector<3>{mesh.point(mesh.edge_vertices(0)[0]),
                     mesh.point(mesh.edge_vertices(0)[1])};
}

// The records built by one run, by vertex.
absl::flat_hash_map<index_t, NormalConstraint> records_by_vertex(
    const FrameFieldSmoother& smoother) {
    absl::flat_hash_map<index_t, NormalConstraint> records;
    for (const auto& record : smoother.normal_constraints()) {
        // emplace leaves an existing entry in place and reports false, so a second record for one
        // vertex fails here and the first is kept.
        EXPECT_TRUE(records.emplace(record.vertex, record).second) << record.vertex;
    }
    return records;
}

class FrameFieldSmootherConstraintsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { OstraHybridFrameFieldLibrary::initialize(); }
};

struct BoundaryCase {
    std::string name;
    // Called on a fresh smoother before smoothing to register that case's constraints.
    std::function<void(FrameFieldSmoother&, const BRep&)> registration;
    // Weight of the surface-interior records; none when they get no record.
    std::optional<double> surface_weight;
};

// Whatever the registration of the whole boundary: corners get nothing, the
// other line vertices (registered through several components) their tangent
// with weight 1, surface-interior vertices their face normal with the
// registered weight, or nothing when registered twice or with weight 0.
TEST_F(FrameFieldSmootherConstraintsTest, BoundaryRegistrations) {
    // Registering nothing leaves the smoother's default constraints, which the table expects to
    // give surface records with weight 1.
    const auto nothing = [](FrameFieldSmoother&, const BRep&) {};
    const auto brep_with = [](double weight) {
        return [weight](FrameFieldSmoother& smoother, const BRep&) {
            smoother.add_brep_constraint(weight);
        };
    };
    // Each entry pairs a registration with the weight expected on surface-interior records, or
    // nullopt when those vertices must get none.
    const std::vector<BoundaryCase> cases{
        {"nothing registered", nothing, 1.},
        {"brep weight 1", brep_with(1.), 1.},
        {"brep weight 2.5", brep_with(2.5), 2.5},
        {"brep weight 0", brep_with(0.), std::nullopt},
        {"surfaces twice",
         [](FrameFieldSmoother& smoother, const BRep&) {
             smoother.add_surfaces_constraint(1.);
             smoother.add_surfaces_constraint(1.);
         },
         std::nullopt},
        // Registers nothing, so the defaults apply.
        {"gradient of an absent attribute",
         [](FrameFieldSmoother& smoother, const BRep&) {
             smoother.add_gradient_constraint("absent", 1.);
         },
         1.},
        {"gradient of an integer attribute",
         [](FrameFieldSmoother& smoother, const BRep& brep) {
             brep.blocks()
                 .begin()
                 ->mesh()
                 .vertex_attribute_manager()
                 .find_or_create_attribute<VariableAttribute>("level", 1);
             smoother.add_gradient_constraint("level", 1.);
         },
         1.},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        // A fresh model, field and smoother per case, since another run on the same smoother
        // appends its records to the earlier ones.
        auto brep = box(2);
        FrameField field{brep};
        FrameFieldSmoother smoother{field};
        test_case.registration(smoother, brep);
        smoother.smooth_frame_field();
        const auto records = records_by_vertex(smoother);

        index_t nb_expected = 0;
        for (index_t u = 0; u < brep.nb_unique_vertices(); ++u) {
            const auto record = records.find(u);
            const auto lines = brep.component_mesh_vertices(u, ComponentType::line());
            const auto surfaces =
                brep.component_mesh_vertices(u, ComponentType::surface());
            // No record is expected at corners, at vertices on no line or surface, or at
            // surface-only vertices when the case expects none.
            if (brep.has_component_mesh_vertices(u, ComponentType::corner()) ||
                (lines.empty() && (surfaces.empty() || !test_case.surface_weight))) {
                EXPECT_EQ(record, records.end()) << u;
                continue;
            }
            ++nb_expected;
            ASSERT_NE(record, records.end()) << u;
            // Line vertices take the line tangent with weight 1 whatever was registered, for
            // example 1 rather than 2.5 in the "brep weight 2.5" case.
            if (!lines.empty()) {
                EXPECT_EQ(record->second.weight, 1.);
                EXPECT_TRUE(
                    parallel(record->second.direction,
                             line_direction(brep.line(lines[0].component_id.id()))));
            } else {
                // A surface-interior vertex lies on exactly one surface; the normal of its polygon
                // 0 stands for the whole face, because box faces are flat.
                ASSERT_EQ(surfaces.size(), 1u);
                EXPECT_EQ(record->second.weight, *test_case.surface_weight);
                const auto& surface = brep.surface(surfaces[0].component_id.id());
                EXPECT_TRUE(parallel(record->second.direction,
                                     surface.mesh().polygon_normal(0).value()));
            }
        }
        // Equal counts rule out extra records for vertices that should get none.
        EXPECT_EQ(records.size(), nb_expected);
    }
}

// Alone, a line's corners have one entry each and get a tangent record too.
TEST_F(FrameFieldSmootherConstraintsTest, LineRegisteredAloneConstrainsItsCorners) {
    auto brep = box(2);
    FrameField field{brep};
    FrameFieldSmoother smoother{field};
    const auto& line = *brep.lines().begin();
    // Only this line is registered, with weight 0.5.
    smoother.add_line_constraint(line, 0.5);
    smoother.smooth_frame_field();
    const auto records = records_by_vertex(smoother);
    // One record per line mesh vertex, end corners included, unlike the whole-boundary case where
    // corners get none.
    ASSERT_EQ(records.size(), line.mesh().nb_vertices());
    for (index_t v = 0; v < line.mesh().nb_vertices(); ++v) {
        const auto& record = records.at(brep.unique_vertex({line.component_id(), v}));
        EXPECT_EQ(record.weight, 0.5);
        EXPECT_TRUE(parallel(record.direction, line_direction(line)));
    }
}

// The gradient of the height is (0, 0, 1) everywhere; only the block's
// interior vertices are registered, and the relaxed gradient stays on the mesh.
TEST_F(FrameFieldSmootherConstraintsTest, GradientConstrainsInteriorBlockVertices) {
    // Three cells per axis, so the block has vertices off its border.
    auto brep = box(3);
    FrameField field{brep};
    const auto& mesh = brep.blocks().begin()->mesh();
    const auto height =
        mesh.vertex_attribute_manager().find_or_create_attribute<VariableAttribute>(
            "height", 0.);
    // Height equals z, so its gradient is (0, 0, 1) at every vertex.
    for (index_t v = 0; v < mesh.nb_vertices(); ++v)
        height->set_value(v, mesh.point(v)[2]);
    FrameFieldSmoother smoother{field};
    smoother.add_gradient_constraint("height", 0.4);
    smoother.smooth_frame_field();

    const auto records = records_by_vertex(smoother);
    index_t nb_interior = 0;
    for (index_t v = 0; v < mesh.nb_vertices(); ++v) {
        const auto record =
            records.find(brep.unique_vertex({brep.blocks().begin()->component_id(), v}));
        // Border vertices of the block get no gradient record.
        if (mesh.is_vertex_on_border(v)) {
            EXPECT_EQ(record, records.end()) << v;
            continue;
        }
        ++nb_interior;
        ASSERT_NE(record, records.end()) << v;
        EXPECT_EQ(record->second.weight, 0.4);
        // Only the z component is checked, which is near 1 for a unit direction along z.
        EXPECT_NEAR(record->second.direction[2], 1., 1e-9);
    }
    EXPECT_GT(nb_interior, 0u);
    EXPECT_EQ(records.size(), nb_interior);
    // The smoother leaves the computed gradient on the block mesh under the attribute name with
    // "_gradient" appended.
    EXPECT_TRUE(mesh.vertex_attribute_manager().attribute_exists("height_gradient"));
}

}  // namespace
}  // namespace ostra
