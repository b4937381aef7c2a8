/*
 * Builds the constant degree-4 harmonic tables once at load and uses them to turn rotation angles
 * into 9×9 harmonic rotations and matching 3×3 frame rotations, and to turn a normal into angles.
 * project_harmonic first picks the projection candidate whose harmonic best aligns with the
 * normalized target. It then repeatedly takes a small rotation along the alignment gradient given
 * by Lx, Ly and Lz, turning the harmonic through sparse tables and the frame axes through
 * frame_rotation of the same angles. descent_tables_built_at_load copies matrices from
 * tables_built_at_load, so it must stay defined after it in this file.
 */
#include "frame_field/frame_harmonics.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

#include "platform/core/basic/logger.h"

namespace ostra {
namespace {

constexpr double QUARTER_TURN = std::numbers::pi / 2;
constexpr double EIGHTH_TURN = std::numbers::pi / 4;
// Descent stops once the Euclidean length of the three gradient components is below this.
constexpr double PROJECTION_TOLERANCE = 0.001;
constexpr double PROJECTION_STEP_FACTOR = 0.1;
constexpr index_t MAX_PROJECTION_STEPS = 10000;

struct MatrixEntry {
    index_t row;
    index_t column;
    double value;
};

// The matrix holding each entry and, at the transposed place, its negation.
SquareMatrix<9> antisymmetric_matrix(std::initializer_list<MatrixEntry> entries) {
    SquareMatrix<9> matrix;
    for (const auto& entry : entries) {
        matrix.set_value(entry.row, entry.column, entry.value);
        // The mirror is written second, so an entry on the diagonal would end up negated; every
        // list below uses only off-diagonal places.
        matrix.set_value(entry.column, entry.row, -entry.value);
    }
    return matrix;
}

Vector<9> unit_harmonic(local_index_t index) {
    Vector<9> unit;
    unit.set_value(index, 1.);
    return unit;
}

SquareMatrix<9> x90_matrix() {
    const double a = std::sqrt(14.) / 4;
    const double b = std::sqrt(2.) / 4;
    const double c = std::sqrt(7.) / 4;
    const double d = std::sqrt(5.) / 4;
    const double e = std::sqrt(35.) / 8;
    return SquareMatrix<9>{{
        Vector<9>{{0, 0, 0, 0, 0, a, 0, -b, 0}},
        Vector<9>{{0, -3. / 4, 0, c, 0, 0, 0, 0, 0}},
        Vector<9>{{0, 0, 0, 0, 0, b, 0, a, 0}},
        Vector<9>{{0, c, 0, 3. / 4, 0, 0, 0, 0, 0}},
        Vector<9>{{0, 0, 0, 0, 3. / 8, 0, d, 0, e}},
        Vector<9>{{-a, 0, -b, 0, 0, 0, 0, 0, 0}},
        Vector<9>{{0, 0, 0, 0, d, 0, 1. / 2, 0, -c}},
        Vector<9>{{b, 0, -a, 0, 0, 0, 0, 0, 0}},
        Vector<9>{{0, 0, 0, 0, e, 0, -c, 0, 1. / 8}},
    }};
}

SquareMatrix<9> lz_matrix() {
    SquareMatrix<9> lz;
    for (index_t i = 0; i < 9; ++i) {
        // Entry (i, 8 − i) is 4 − i, the derivative at 0 of harmonic_z_rotation's sin((4 −
        // i)·angle) there. For example, row 0 gets 4 at column 8, row 8 gets −4 at column 0, and
        // row 4 gets 0 at column 4.
        lz.set_value(i, 8 - i, 4. - i);
    }
    return lz;
}

// The non-zero magnitudes of Lx and Ly.
struct GeneratorValues {
    double p = std::sqrt(2.);
    double q = std::sqrt(7. / 2);
    double r = 3. / std::sqrt(2.);
    double s = std::sqrt(10.);
};

SquareMatrix<9> lx_matrix() {
    const GeneratorValues v;
    // Each listed entry is negative above the diagonal, and antisymmetric_matrix puts its positive
    // mirror below.
    return antisymmetric_matrix({{0, 7, -v.p},
                                 {1, 6, -v.q},
                                 {1, 8, -v.p},
                                 {2, 5, -v.r},
                                 {2, 7, -v.q},
                                 {3, 4, -v.s},
                                 {3, 6, -v.r}});
}

SquareMatrix<9> ly_matrix() {
    const GeneratorValues v;
    return antisymmetric_matrix({{0, 1, v.p},
                                 {1, 2, v.q},
                                 {2, 3, v.r},
                                 {4, 5, -v.s},
                                 {5, 6, -v.r},
                                 {6, 7, -v.q},
                                 {7, 8, -v.p}});
}

// The tables are passed in so that building them can already use them.
SquareMatrix<9> harmonic_rotation(const FrameHarmonicTables& tables,
                                  const RotationAngles& angles) {
    // The x and y factors are z-rotations conjugated by g and by x90, so only harmonic_z_rotation
    // needs explicit cosines and sines.
    const auto x = tables.g * harmonic_z_rotation(angles[0]) * tables.g_transpose;
    const auto y = tables.x90_transpose * harmonic_z_rotation(angles[1]) * tables.x90;
    // The factor order x · y · z follows frame_rotation's Rx · Ry · Rz, so frames and harmonics
    // turn alike.
    return x * y * harmonic_z_rotation(angles[2]);
}

// A constant 9×9 table as its non-zero entries, row by row in column order.
// Its product with a finite vector has the dense product's value to the last
// bit: the terms it skips are zeros, which leave a sum as it is.
class SparseTable {
public:
    // The row-major scan keeps each row's entries in column order, which is the dense product's
    // summation order. A row of 9 columns never holds more than the 9 slots.
    explicit SparseTable(const SquareMatrix<9>& matrix) {
        for (index_t row = 0; row < 9; ++row) {
            for (index_t column = 0; column < 9; ++column) {
                const double value = matrix.value(row, column);
                // Only exact zeros are dropped; tiny non-zero values stay, so no product loses a
                // term.
                if (value == 0.) continue;
                entries_[row][sizes_[row]++] = {column, value};
            }
        }
    }

    Vector<9> operator*(const Vector<9>& vector) const {
        Vector<9> result;
        for (index_t row = 0; row < 9; ++row) {
            double sum = 0;
            for (index_t k = 0; k < sizes_[row]; ++k)
                sum += entries_[row][k].value * vector.value(entries_[row][k].column);
            result.set_value(row, sum);
        }
        return result;
    }

private:
    struct Entry {
        index_t column;
        double value;
    };
    // entries_[row][0, sizes_[row]) hold that row's non-zeros; the remaining slots stay
    // value-initialized and are never read.
    std::array<std::array<Entry, 9>, 9> entries_{};
    std::array<index_t, 9> sizes_{};
};

// The tables the projection's descent multiplies by at every step.
struct DescentTables {
    SparseTable x90, x90_transpose, g, g_transpose, lx, ly, lz;
};

// harmonic_z_rotation(angle) · harmonic without building the matrix: the
// same terms in the same order.
Vector<9> z_rotated(double angle, const Vector<9>& harmonic) {
    Vector<9> result;
    result.set_value(4, harmonic.value(4));
    for (index_t i = 0; i < 4; ++i) {
        // For i = 1, the pair (1, 7) turns by 3·angle, the same block harmonic_z_rotation writes.
        const double turn = (4. - i) * angle;
        const double cosine = std::cos(turn);
        const double sine = std::sin(turn);
        const double low = harmonic.value(i), high = harmonic.value(8 - i);
        result.set_value(i, cosine * low + sine * high);
        result.set_value(8 - i, -sine * low + cosine * high);
    }
    return result;
}

// harmonic_rotation(angles) · harmonic, as a chain of sparse products: the
// same product, far cheaper.
Vector<9> rotate_harmonic(const DescentTables& tables, const RotationAngles& angles,
                          const Vector<9>& harmonic) {
    // Applied right to left: first Z(a2), then the y factor X90ᵀ·Z(a1)·X90, then the x factor
    // G·Z(a0)·Gᵀ, each as vector products instead of 9×9 matrix products.
    Vector<9> result = z_rotated(angles[2], harmonic);
    result = tables.x90_transpose * z_rotated(angles[1], tables.x90 * result);
    return tables.g * z_rotated(angles[0], tables.g_transpose * result);
}

// Order matters: g needs x90 and x90_transpose, and the candidates call harmonic_rotation with
// these tables, which reads g, g_transpose, x90 and x90_transpose, so all four are set before the
// candidates are built.
FrameHarmonicTables build_tables() {
    FrameHarmonicTables tables;
    tables.sqrt_7_12 = std::sqrt(7. / 12);
    tables.sqrt_5_12 = std::sqrt(5. / 12);
    tables.e0 = unit_harmonic(0);
    tables.e4 = unit_harmonic(4);
    tables.e8 = unit_harmonic(8);
    // Unit length because (√(7/12))² + (√(5/12))² = 7/12 + 5/12 = 1.
    tables.reference_harmonic =
        tables.e4 * tables.sqrt_7_12 + tables.e8 * tables.sqrt_5_12;
    tables.x90 = x90_matrix();
    tables.x90_transpose = tables.x90.transpose();
    tables.lx = lx_matrix();
    tables.ly = ly_matrix();
    tables.lz = lz_matrix();
    tables.g = tables.x90_transpose * harmonic_z_rotation(QUARTER_TURN) * tables.x90;
    tables.g_transpose = tables.g.transpose();
    // Five starting frames: the identity, eighth turns about x, y and z, and eighth turns about
    // both x and z. project_harmonic keeps a later candidate only when its alignment is strictly
    // higher, so ties go to the earlier one.
    const std::array<RotationAngles, 5> candidate_angles{{{0, 0, 0},
                                                          {EIGHTH_TURN, 0, 0},
                                                          {0, EIGHTH_TURN, 0},
                                                          {0, 0, EIGHTH_TURN},
                                                          {EIGHTH_TURN, 0, EIGHTH_TURN}}};
    for (index_t c = 0; c < candidate_angles.size(); ++c) {
        const auto& angles = candidate_angles[c];
        tables.projection_candidates[c] = {
            angles, harmonic_rotation(tables, angles) * tables.reference_harmonic};
    }
    tables.space_axes = {Vector<3>{{1, 0, 0}}, Vector<3>{{0, 1, 0}},
                         Vector<3>{{0, 0, 1}}};
    return tables;
}

const FrameHarmonicTables tables_built_at_load = build_tables();
// Defined after tables_built_at_load, so within this file its initialization reads the finished
// tables.
const DescentTables descent_tables_built_at_load{
    SparseTable{tables_built_at_load.x90},
    SparseTable{tables_built_at_load.x90_transpose},
    SparseTable{tables_built_at_load.g},
    SparseTable{tables_built_at_load.g_transpose},
    SparseTable{tables_built_at_load.lx},
    SparseTable{tables_built_at_load.ly},
    SparseTable{tables_built_at_load.lz}};

}  // namespace

const FrameHarmonicTables& frame_harmonic_tables() {
    return tables_built_at_load;
}

SquareMatrix<9> harmonic_z_rotation(double angle) {
    SquareMatrix<9> rotation;
    // Index 4 is fixed. Each pair (i, 8 − i) gets the block [cos, sin; −sin, cos] of (4 −
    // i)·angle; for example, at angle π/2 the pair (2, 6) turns by π.
    rotation.set_value(4, 4, 1.);
    for (index_t i = 0; i < 4; ++i) {
        const double turn = (4. - i) * angle;
        const double cosine = std::cos(turn);
        const double sine = std::sin(turn);
        rotation.set_value(i, i, cosine);
        rotation.set_value(8 - i, 8 - i, cosine);
        rotation.set_value(i, 8 - i, sine);
        rotation.set_value(8 - i, i, -sine);
    }
    return rotation;
}

SquareMatrix<9> harmonic_rotation(const RotationAngles& angles) {
    return harmonic_rotation(tables_built_at_load, angles);
}

// The expanded product Rx(a0)·Ry(a1)·Rz(a2). Its first row depends only on a1 and a2, because Rx's
// first row is (1, 0, 0); all angles 0 give the identity.
SquareMatrix<3> frame_rotation(const RotationAngles& angles) {
    const double ca = std::cos(angles[0]);
    const double sa = std::sin(angles[0]);
    const double cb = std::cos(angles[1]);
    const double sb = std::sin(angles[1]);
    const double cg = std::cos(angles[2]);
    const double sg = std::sin(angles[2]);
    return SquareMatrix<3>{{
        Vector<3>{{cb * cg, -cb * sg, sb}},
        Vector<3>{{ca * sg + sa * sb * cg, ca * cg - sa * sb * sg, -sa * cb}},
        Vector<3>{{sa * sg - ca * sb * cg, sa * cg + ca * sb * sg, ca * cb}},
    }};
}

RotationAngles normal_rotation_angles(const Vector<3>& normal) {
    const auto& axes = tables_built_at_load.space_axes;
    Vector<3> tangent = normal.cross(axes[0]);
    // For a unit normal, |normal × x| is 1 only when the normal is perpendicular to x, so most
    // normals take the y axis.
    if (tangent.length2() < 1.) tangent = normal.cross(axes[1]);
    tangent = tangent.normalize();
    const Vector<3> bitangent = tangent.cross(normal);
    const SquareMatrix<3> m{{bitangent, tangent, normal}};
    constexpr double pole_tolerance = 1e-6;
    // m(2, 0) is entry (0, 2) of Mᵀ, which frame_rotation makes sin a1; the poles are where it is
    // ±1.
    if (std::fabs(std::fabs(m.value(2, 0)) - 1.) > pole_tolerance) {
        double a1 = std::asin(m.value(2, 0));
        // asin gives NaN for an argument outside [−1, 1], for example from a normal that is not
        // unit length; a1 then falls back to 0.
        if (std::isnan(a1)) a1 = 0.;
        // From frame_rotation's third column, m(2, 1) = −sin a0·cos a1 and m(2, 2) = cos a0·cos
        // a1, hence the negation. cos a1 > 0 here because asin returns a1 in (−π/2, π/2).
        return {-std::atan2(m.value(2, 1), m.value(2, 2)), a1,
                -std::atan2(m.value(1, 0), m.value(0, 0))};
    }
    // At the poles a1 = ±π/2 and only a0 ± a2 is determined: a2 is set to 0.
    if (std::fabs(m.value(2, 0) + 1.) < pole_tolerance) {
        // With a1 = −π/2 and a2 = 0, frame_rotation's first column gives m(0, 1) = −sin a0 and
        // m(0, 2) = cos a0.
        return {-std::atan2(m.value(0, 1), m.value(0, 2)), -QUARTER_TURN, 0.};
    }
    return {-std::atan2(-m.value(0, 1), -m.value(0, 2)), QUARTER_TURN, 0.};
}

Frame<3> project_harmonic(const Vector<9>& coefficients) {
    const auto& tables = tables_built_at_load;
    const Vector<9> target = coefficients.normalize();
    // Non-finite coefficients match no candidate: they start from zero and
    // never converge.
    Vector<9> harmonic;
    std::array<Vector<3>, 3> axes = tables.space_axes;
    // Alignment starts at −1 and must be strictly higher to be taken. A NaN alignment fails that
    // test, so for NaN coefficients no candidate replaces the zero harmonic and the identity axes.
    double best = -1.;
    for (const auto& candidate : tables.projection_candidates) {
        const double alignment = candidate.harmonic.dot(target);
        if (!(alignment > best)) continue;
        best = alignment;
        harmonic = candidate.harmonic;
        const auto rotation = frame_rotation(candidate.angles);
        // Axis k is rotation · e_k, the k-th column of the candidate's frame_rotation.
        for (local_index_t k = 0; k < 3; ++k) axes[k] = rotation * tables.space_axes[k];
    }
    const auto& descent = descent_tables_built_at_load;
    for (index_t step = 0; step < MAX_PROJECTION_STEPS; ++step) {
        // Component k is target · (L_k·harmonic), the rate of change of the alignment under a
        // rotation about axis k. Each L_k is antisymmetric, so the gradient is zero in exact
        // arithmetic when harmonic equals target.
        const RotationAngles gradient{target.dot(descent.lx * harmonic),
                                      target.dot(descent.ly * harmonic),
                                      target.dot(descent.lz * harmonic)};
        if (std::sqrt(gradient[0] * gradient[0] + gradient[1] * gradient[1] +
                      gradient[2] * gradient[2]) < PROJECTION_TOLERANCE) {
            return Frame<3>{axes};
        }
        const RotationAngles turn{PROJECTION_STEP_FACTOR * gradient[0],
                                  PROJECTION_STEP_FACTOR * gradient[1],
                                  PROJECTION_STEP_FACTOR * gradient[2]};
        harmonic = rotate_harmonic(descent, turn, harmonic);
        const auto rotation = frame_rotation(turn);
        for (auto& axis : axes) axis = rotation * axis;
    }
    Logger::error("[FrameFieldSmoother::project_harmonic] Invalid projection");
    return {};
}

}  // namespace ostra
