#pragma once

#include <array>

#include "common/export.h"
#include "platform/core/geometry/frame.h"
#include "platform/core/geometry/square_matrix.h"
#include "platform/core/geometry/vector.h"

namespace ostra {

// An octahedral frame (three orthogonal axes up to the 24 rotations of the
// cube) as nine coefficients of degree-4 spherical harmonics. Index 4 is left
// unchanged by a rotation about z; for k = 1 to 4 the pair (4 - k, 4 + k) is
// turned by k times the angle. The harmonic of the frame R (axes R·e0, R·e1,
// R·e2 for a rotation R) is ρ(R)·f, f being the reference harmonic below and ρ
// the representation of rotations on harmonic vectors.

// Angles (a0, a1, a2) of rotations about x, y and z.
using RotationAngles = std::array<double, 3>;

struct ProjectionCandidate {
    RotationAngles angles;
    // harmonic_rotation(angles) · f.
    Vector<9> harmonic;
};

// Constant tables, built when the library is loaded and read-only afterwards.
struct FrameHarmonicTables {
    double sqrt_7_12;
    double sqrt_5_12;
    // Unit harmonic vectors with 1 at index 0, 4 and 8.
    Vector<9> e0;
    Vector<9> e4;
    Vector<9> e8;
    // f: the unit-length harmonic of the axis-aligned frame.
    Vector<9> reference_harmonic;
    // Quarter turn about x.
    SquareMatrix<9> x90;
    SquareMatrix<9> x90_transpose;
    // Derivatives at 0 of the rotations about x, y and z; Lx·Ly - Ly·Lx = Lz.
    SquareMatrix<9> lx;
    SquareMatrix<9> ly;
    SquareMatrix<9> lz;
    // Quarter turn about y: X90ᵀ · Z(π/2) · X90.
    SquareMatrix<9> g;
    SquareMatrix<9> g_transpose;
    // Starting points of project_harmonic, in the order they are tried.
    std::array<ProjectionCandidate, 5> projection_candidates;
    // (1, 0, 0), (0, 1, 0), (0, 0, 1).
    std::array<Vector<3>, 3> space_axes;
};

OSTRA_HYBRID_API const FrameHarmonicTables& frame_harmonic_tables();

// Z(angle): the rotation of harmonic vectors about the z axis.
OSTRA_HYBRID_API SquareMatrix<9> harmonic_z_rotation(double angle);

// X(a0) · Y(a1) · Z(a2): the harmonic form of Rx(a0) · Ry(a1) · Rz(a2).
OSTRA_HYBRID_API SquareMatrix<9> harmonic_rotation(const RotationAngles& angles);

// The 3x3 rotation Rx(a0) · Ry(a1) · Rz(a2): the rotation whose harmonic form
// is harmonic_rotation of the same angles, so that frames and harmonics turn
// together.
OSTRA_HYBRID_API SquareMatrix<3> frame_rotation(const RotationAngles& angles);

// Angles with Rx(a0) · Ry(a1) · Rz(a2) = Mᵀ, where M has rows b, t, n: t is
// `normal` × (1, 0, 0), or `normal` × (0, 1, 0) when the former is shorter than
// 1, normalized, and b = t × `normal`. harmonic_rotation of them times f is the
// harmonic of a frame with its third axis along a unit `normal`.
// Throws OpenOstraException (the Point division error) for a zero normal.
OSTRA_HYBRID_API RotationAngles normal_rotation_angles(const Vector<3>& normal);

// The frame whose harmonic best matches `coefficients`: starts from the best
// aligned projection candidate and climbs the alignment by small rotations
// (step factor 0.1) until the gradient is below 1e-3. The returned axes are
// the candidate's frame_rotation axes turned by frame_rotation of each step,
// while the harmonic turns by harmonic_rotation of it, so the axes stay the
// frame of the current harmonic.
// After 10000 steps without convergence (e.g. non-finite coefficients), logs
// "[FrameFieldSmoother::project_harmonic] Invalid projection" at error level
// and returns the default Frame<3>.
// Throws OpenOstraException (the Point division error) when the length of
// `coefficients` is not above 1e-30. Thread-safe.
OSTRA_HYBRID_API Frame<3> project_harmonic(const Vector<9>& coefficients);

}  // namespace ostra
