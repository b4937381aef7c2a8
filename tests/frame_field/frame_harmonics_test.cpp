/*
 * Tests the frame harmonics functions: the precomputed tables (reference harmonic, quarter turns
 * x90 and g, generators lx, ly and lz, projection candidates), harmonic_rotation and
 * frame_rotation, normal_rotation_angles, and project_harmonic. Matrices and vectors are compared
 * by their largest absolute entry difference, and frames by cube_difference, which reorders and
 * flips axes before comparing. Random rotations come from fixed-seed mt19937 generators, so every
 * run draws the same values.
 */
#include "frame_field/frame_harmonics.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/basic/logger.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/geometry/frame_transform.h"

namespace ostra {
namespace {

constexpr double PI = std::numbers::pi;
const std::string DIVISION_ERROR =
    "[Point::operator/] Cannot divide Point by something close to zero";

template <index_t D>
double max_difference(const SquareMatrix<D>& a, const SquareMatrix<D>& b) {
    // Largest absolute entry difference, 0 for equal matrices.
    double result = 0;
    for (index_t row = 0; row < D; ++row) {
        for (index_t column = 0; column < D; ++column) {
            result =
                std::max(result, std::fabs(a.value(row, column) - b.value(row, column)));
        }
    }
    return result;
}

template <index_t D>
double max_difference(const Vector<D>& a, const Vector<D>& b) {
    double result = 0;
    for (local_index_t i = 0; i < D; ++i) {
        result = std::max(result, std::fabs(a.value(i) - b.value(i)));
    }
    return result;
}

// (a - b) · factor.
SquareMatrix<9> scaled_difference(const SquareMatrix<9>& a, const SquareMatrix<9>& b,
                                  double factor) {
    // Used for central differences and for commutators, where factor is 1.
    SquareMatrix<9> result;
    for (index_t row = 0; row < 9; ++row) {
        for (index_t column = 0; column < 9; ++column) {
            result.set_value(row, column,
                             (a.value(row, column) - b.value(row, column)) * factor);
        }
    }
    return result;
}

// Rx(a0) · Ry(a1) · Rz(a2), the space rotation whose harmonic form is
// harmonic_rotation(angles).
Frame<3> frame_of_columns(const SquareMatrix<3>& matrix) {
    // M·e_k is column k of the matrix, so the frame's directions are the columns.
    return Frame<3>{{matrix * Vector<3>{{1, 0, 0}}, matrix * Vector<3>{{0, 1, 0}},
                     matrix * Vector<3>{{0, 0, 1}}}};
}

// Largest axis difference once `actual` is reordered and flipped to match
// `expected`: zero when both are the same set of ± axes.
double cube_difference(const Frame<3>& expected, const Frame<3>& actual) {
    // The transform between the two frames is applied to actual to reorder and flip its axes
    // toward expected's.
    const Frame<3> matched = FrameTransform<3>{expected, actual}.apply(actual);
    double result = 0;
    for (local_index_t k = 0; k < 3; ++k) {
        result =
            std::max(result, max_difference(expected.direction(k), matched.direction(k)));
    }
    return result;
}

// Angles of a rotation drawn uniformly from all rotations.
RotationAngles random_angles(std::mt19937& random) {
    // a0 and a2 span (-π, π), and a1 = asin(u) with u uniform in [-1, 1], so a1 lies in [-π/2,
    // π/2].
    std::uniform_real_distribution<double> turn{-PI, PI};
    std::uniform_real_distribution<double> sine{-1., 1.};
    return {turn(random), std::asin(sine(random)), turn(random)};
}

const FrameHarmonicTables& tables() {
    return frame_harmonic_tables();
}

TEST(FrameHarmonicTables, ReferenceHarmonicIsFixedByTheCubeQuarterTurns) {
    const auto& f = tables().reference_harmonic;
    // The reference harmonic has unit length.
    EXPECT_NEAR(f.length(), 1., 1e-15);
    const std::vector<SquareMatrix<9>> quarter_turns{tables().x90, tables().g,
                                                     harmonic_z_rotation(PI / 2)};
    for (const auto& turn : quarter_turns) {
        // Each quarter turn leaves the reference unchanged and is orthogonal.
        EXPECT_LT(max_difference(turn * f, f), 1e-15);
        EXPECT_LT(max_difference(turn * turn.transpose(), SquareMatrix<9>::identity()),
                  1e-15);
    }
    // X90 and G are the quarter turns about x and y of the rotations below.
    EXPECT_LT(max_difference(harmonic_rotation({PI / 2, 0, 0}), tables().x90), 1e-14);
    EXPECT_LT(max_difference(harmonic_rotation({0, PI / 2, 0}), tables().g), 1e-14);
}

TEST(FrameHarmonicTables, GeneratorsAreTheDerivativesOfTheAxisRotations) {
    struct Case {
        const SquareMatrix<9>& generator;
        RotationAngles unit_angle;
    };
    // Central differences err by about h² = 1e-10, well inside the 1e-8 tolerance.
    const double h = 1e-5;
    for (const auto& [generator, unit] :
         {Case{tables().lx, {1, 0, 0}}, Case{tables().ly, {0, 1, 0}},
          Case{tables().lz, {0, 0, 1}}}) {
        const auto forward = harmonic_rotation({h * unit[0], h * unit[1], h * unit[2]});
        const auto backward =
            harmonic_rotation({-h * unit[0], -h * unit[1], -h * unit[2]});
        // (R(h) - R(-h)) / (2h) approximates the derivative at angle 0.
        const auto derivative = scaled_difference(forward, backward, 1. / (2 * h));
        EXPECT_LT(max_difference(derivative, generator), 1e-8);
    }
    // lx·ly - ly·lx must equal lz.
    const auto commutator =
        scaled_difference(tables().lx * tables().ly, tables().ly * tables().lx, 1.);
    EXPECT_LT(max_difference(commutator, tables().lz), 1e-14);
}

TEST(HarmonicRotation, RepresentsTheRotationsOfSpace) {
    std::mt19937 random{11};
    for (int trial = 0; trial < 20; ++trial) {
        const auto angles = random_angles(random);
        const auto rotation = harmonic_rotation(angles);
        EXPECT_LT(
            max_difference(rotation * rotation.transpose(), SquareMatrix<9>::identity()),
            1e-14);
        // Turns about one axis add up.
        const double other = random_angles(random)[0];
        for (local_index_t axis = 0; axis < 3; ++axis) {
            RotationAngles first{}, second{}, sum{};
            first[axis] = angles[0];
            second[axis] = other;
            sum[axis] = angles[0] + other;
            EXPECT_LT(max_difference(harmonic_rotation(first) * harmonic_rotation(second),
                                     harmonic_rotation(sum)),
                      1e-13);
        }
        // Two angle triples of one space rotation give one harmonic rotation.
        const RotationAngles same{angles[0] + PI, PI - angles[1], angles[2] + PI};
        ASSERT_LT(max_difference(frame_rotation(same), frame_rotation(angles)), 1e-14);
        EXPECT_LT(max_difference(harmonic_rotation(same), rotation), 1e-13);
    }
}

TEST(FrameRotation, IsRxRyRzOfTheAxisRotations) {
    // One fixed angle, 0.7, for the three single-axis cases.
    const double c = std::cos(0.7);
    const double s = std::sin(0.7);
    struct Case {
        RotationAngles angles;
        SquareMatrix<3> expected;
    };
    for (const auto& [angles, expected] :
         {Case{{0.7, 0, 0},
               SquareMatrix<3>{
                   {Vector<3>{{1, 0, 0}}, Vector<3>{{0, c, -s}}, Vector<3>{{0, s, c}}}}},
          Case{{0, 0.7, 0},
               SquareMatrix<3>{
                   {Vector<3>{{c, 0, s}}, Vector<3>{{0, 1, 0}}, Vector<3>{{-s, 0, c}}}}},
          Case{{0, 0, 0.7},
               SquareMatrix<3>{{Vector<3>{{c, -s, 0}}, Vector<3>{{s, c, 0}},
                                Vector<3>{{0, 0, 1}}}}}}) {
        EXPECT_LT(max_difference(frame_rotation(angles), expected), 1e-15);
    }
    std::mt19937 random{5};
    for (int trial = 0; trial < 20; ++trial) {
        const auto angles = random_angles(random);
        // The composite must equal the product of the single-axis rotations in the order x, y, z.
        const auto expected = frame_rotation({angles[0], 0, 0}) *
                              frame_rotation({0, angles[1], 0}) *
                              frame_rotation({0, 0, angles[2]});
        EXPECT_LT(max_difference(frame_rotation(angles), expected), 1e-15);
    }
}

// The rotation of the angles carries z to the normal and y to the tangent t:
// normal × x, or normal × y when the normal has an x component.
TEST(NormalRotationAngles, CarryTheAxesToTangentAndNormal) {
    struct Case {
        Vector<3> normal;
        double tolerance;
    };
    // At the poles (|x component| within 1e-6 of 1) the angles are only
    // approximate: the normal is then up to about 1.4e-3 off the x axis.
    std::vector<Case> cases{{Vector<3>{{0, 0, 1}}, 1e-15},
                            {Vector<3>{{0, -1, 0}}, 1e-15},
                            {Vector<3>{{1, 0, 0}}, 1e-15},
                            {Vector<3>{{-1, 0, 0}}, 1e-15},
                            {Vector<3>{{1, 1e-4, -1e-4}}.normalize(), 1e-3},
                            {Vector<3>{{-1, -1e-4, 1e-4}}.normalize(), 1e-3},
                            {Vector<3>{{1, 2e-3, 0}}.normalize(), 1e-10},
                            {Vector<3>{{-1, 0, 2e-3}}.normalize(), 1e-10}};
    std::mt19937 random{3};
    std::normal_distribution<double> coordinate;
    for (int trial = 0; trial < 100; ++trial) {
        // Normalized Gaussian coordinates give directions spread evenly over the sphere.
        cases.push_back(
            {Vector<3>{{coordinate(random), coordinate(random), coordinate(random)}}
                 .normalize(),
             1e-13});
    }
    for (const auto& [normal, tolerance] : cases) {
        SCOPED_TRACE(normal.string());
        Vector<3> tangent = normal.cross(Vector<3>{{1, 0, 0}});
        if (tangent.length2() < 1.) tangent = normal.cross(Vector<3>{{0, 1, 0}});
        // The rotation must carry z onto the normal and y onto the normalized tangent.
        const auto rotation = frame_rotation(normal_rotation_angles(normal));
        EXPECT_LT(max_difference(rotation * Vector<3>{{0, 0, 1}}, normal), tolerance);
        EXPECT_LT(max_difference(rotation * Vector<3>{{0, 1, 0}}, tangent.normalize()),
                  tolerance);
    }
}

TEST(NormalRotationAngles, ExactAnglesOnTheAxesAndZeroNormalFails) {
    const auto z_angles = normal_rotation_angles(Vector<3>{{0, 0, 1}});
    // On the axes the angles come out exactly, so exact equality is used.
    EXPECT_EQ(z_angles, (RotationAngles{0, 0, 0}));
    const auto x_angles = normal_rotation_angles(Vector<3>{{1, 0, 0}});
    EXPECT_EQ(x_angles, (RotationAngles{PI / 2, PI / 2, 0}));
    try {
        // A zero normal cannot be normalized and raises the division error.
        normal_rotation_angles(Vector<3>{});
        FAIL() << "a zero normal must fail";
    } catch (const OpenOstraException& error) {
        EXPECT_EQ(error.what(), DIVISION_ERROR);
    }
}

TEST(ProjectHarmonic, ReturnsTheAxesForPositiveMultiplesOfTheReference) {
    for (const double factor : {1., 3.5, 1e-20}) {
        // Any positive scale, even 1e-20, still projects to the default frame, unlike the 1e-31
        // multiple rejected further down.
        EXPECT_EQ(project_harmonic(tables().reference_harmonic * factor), Frame<3>{});
    }
}

TEST(ProjectHarmonic, StopsAtOnceOnACandidateHarmonic) {
    for (const auto& candidate : tables().projection_candidates) {
        // Exact equality: a candidate harmonic yields its own rotation's frame with no iteration.
        EXPECT_EQ(project_harmonic(candidate.harmonic),
                  frame_of_columns(frame_rotation(candidate.angles)));
    }
    // √2 / 2 ≈ 0.7071, used in candidate 4's frame.
    const double half_root = std::sqrt(2.) / 2;
    const Frame<3> expected{{Vector<3>{{half_root, 0.5, 0.5}},
                             Vector<3>{{-half_root, 0.5, 0.5}},
                             Vector<3>{{0, -half_root, half_root}}}};
    const auto frame = project_harmonic(tables().projection_candidates[4].harmonic);
    for (local_index_t k = 0; k < 3; ++k) {
        EXPECT_LT(max_difference(frame.direction(k), expected.direction(k)), 1e-15);
    }
}

TEST(ProjectHarmonic, FollowsATurnAboutZ) {
    const auto frame =
        project_harmonic(harmonic_z_rotation(0.3) * tables().reference_harmonic);
    EXPECT_LT(cube_difference(frame_of_columns(frame_rotation({0, 0, 0.3})), frame),
              1e-4);
    // The third direction must stay on z itself, not just up to the cube's symmetries.
    EXPECT_LT(max_difference(frame.direction(2), Vector<3>{{0, 0, 1}}), 1e-12);
}

// Frames and harmonics turn together, so the frame of a rotated reference
// harmonic comes back, up to the cube's symmetries and the 1e-3 gradient
// tolerance; every start candidate is exercised.
TEST(ProjectHarmonic, RecoversRandomlyRotatedFrames) {
    std::mt19937 random{17};
    std::uniform_real_distribution<double> scale{0.5, 2.};
    std::vector<int> starts(tables().projection_candidates.size());
    for (int trial = 0; trial < 300; ++trial) {
        const auto angles = random_angles(random);
        // A random scale in [0.5, 2) checks that the size of the target does not matter.
        const auto target =
            harmonic_rotation(angles) * tables().reference_harmonic * scale(random);
        index_t start = 0;
        // The candidate with the largest dot product with the target is counted; on ties the
        // strict comparison keeps the lower index.
        for (index_t c = 1; c < starts.size(); ++c) {
            if (tables().projection_candidates[c].harmonic.dot(target) >
                tables().projection_candidates[start].harmonic.dot(target)) {
                start = c;
            }
        }
        ++starts[start];
        SCOPED_TRACE(trial);
        EXPECT_LT(cube_difference(frame_of_columns(frame_rotation(angles)),
                                  project_harmonic(target)),
                  2e-3);
    }
    // Over the 300 trials each candidate must have been the closest at least once.
    for (const int count : starts) EXPECT_GT(count, 0);
}

TEST(ProjectHarmonic, FailsOnAZeroOrNearZeroVector) {
    for (const auto& coefficients :
         {Vector<9>{}, Vector<9>{tables().reference_harmonic * 1e-31}}) {
        try {
            project_harmonic(coefficients);
            FAIL() << "a zero harmonic must fail";
        } catch (const OpenOstraException& error) {
            EXPECT_EQ(error.what(), DIVISION_ERROR);
        }
    }
}

// A finite vector always converges: the step factor 0.1 stays below 2 over the
// largest curvature of the alignment (16), so only non-finite coefficients
// exhaust the 10000 steps.
TEST(ProjectHarmonic, LogsOnceAndReturnsTheDefaultFrameWhenNotConverging) {
    std::vector<std::pair<Logger::Level, std::string>> lines;
    Logger::set_sink([&lines](Logger::Level level, std::string_view text) {
        // Records every message with its level, so the count below catches any extra output.
        lines.emplace_back(level, std::string{text});
    });
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()}) {
        lines.clear();
        Vector<9> coefficients = tables().reference_harmonic;
        // One coefficient is made NaN, then infinity.
        coefficients.set_value(4, bad);
        EXPECT_EQ(project_harmonic(coefficients), Frame<3>{});
        // Exactly one error message per non-converging projection.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].first, Logger::Level::error);
        EXPECT_EQ(lines[0].second,
                  "[FrameFieldSmoother::project_harmonic] Invalid projection");
    }
    Logger::set_sink({});
}

}  // namespace
}  // namespace ostra
