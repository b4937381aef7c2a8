#include "brep/hex_dominant_remesh.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "brep/ostra_hybrid_brep_exception.h"
#include "brep/ostra_hybrid_brep_library.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/remeshing/constant_metric.h"

namespace ostra {
namespace {

// Any metric that is not a ConstantMetric<3>.
class OtherMetric final : public Metric<3> {
public:
    double length(const Point<3>&, const Vector<3>&) const override { return 1; }
    std::array<double, 3> grid_lengths() const override { return {1, 1, 1}; }
    CoordinateSystem<3> coordinate_system(const Point<3>&) const override { return {}; }
};

class HexDominantRemeshTest : public testing::Test {
protected:
    static void SetUpTestSuite() { OstraHybridBRepLibrary::initialize(); }
};

TEST_F(HexDominantRemeshTest, RefusesAModelWithAnEmptyBlockBeforeLookingAtTheMetric) {
    auto model = create_tetrahedral_box_model({});
    BRepBuilder{model}.add_block();
    const auto nb_vertices = model.nb_unique_vertices();
    for (const auto remesh :
         {+[](BRep&m, const Metric<3>&metric) { hex_dominant_remesh(m, metric); },
          +[](BRep&m, const Metric<3>&metric) {
              hex_dominant_remesh_following_attribute(m, metric, "any");
          }}) {
        try {
            remesh(model, OtherMetric{});
            ADD_FAILURE() << "no exception";
        } catch (const OstraHybridBRepException& error) {
            EXPECT_STREQ(error.what(),
                         "[hex_dominant_remesh] Input BRep should be meshed.");
            EXPECT_EQ(error.code(), 0);
        }
    }
    EXPECT_EQ(model.nb_unique_vertices(), nb_vertices);
}

TEST_F(HexDominantRemeshTest, RefusesAMetricThatIsNotConstant) {
    auto model = create_tetrahedral_box_model({});
    const auto nb_vertices = model.nb_unique_vertices();
    EXPECT_THROW(hex_dominant_remesh(model, OtherMetric{}), std::bad_cast);
    EXPECT_EQ(model.nb_unique_vertices(), nb_vertices);
    // A model without blocks passes the meshed check: the metric is looked at.
    BRep empty;
    EXPECT_THROW(hex_dominant_remesh(empty, OtherMetric{}), std::bad_cast);
}

}  // namespace
}  // namespace ostra
