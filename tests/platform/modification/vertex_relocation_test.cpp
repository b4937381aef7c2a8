#include "platform/modification/vertex_relocation.h"

#include <gtest/gtest.h>

#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra {
namespace {

// Two blocks of 2 x 2 x 3 unit cells side by side along x, with a line
// along z inside the first; unique vertex i + 5 (j + 3 k) at (i, j, k).
TEST(VertexRelocation, ValidityKeepsFeaturesAndOrientation) {
    const auto model =
        create_tetrahedral_box_model({{2, 2, 3}, 2, 1., BoxInternalLine::along_z});
    const auto at = [](index_t i, index_t j, index_t k) { return i + 5 * (j + 3 * k); };
    const auto point = [](double x, double y, double z) { return Point<3>{{x, y, z}}; };
    struct Case {
        const char* what;
        index_t vertex;
        Point<3> point;
        bool valid;
    };
    const Case cases[] = {
        {"interior, a small step", at(3, 1, 1), point(3.2, 1.1, 0.9), true},
        {"interior, through its star", at(3, 1, 1), point(3, 1, 2.5), false},
        {"surface vertex within its surface", at(2, 1, 1), point(2, 1.2, 1.1), true},
        {"surface vertex off its surface", at(2, 1, 1), point(2.1, 1, 1), false},
        {"line vertex along its line", at(0, 0, 1), point(0, 0, 1.3), true},
        {"line vertex off its line", at(0, 0, 1), point(0, 0.1, 1), false},
        {"corner staying", at(0, 0, 0), point(0, 0, 0), true},
        {"corner moving", at(0, 0, 0), point(0, 0, 0.1), false},
        {"missing vertex", 10000, point(0, 0, 0), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_move_unique_vertex_valid(model, c.vertex, c.point), c.valid)
            << c.what;
    }
}

}  // namespace
}  // namespace ostra
