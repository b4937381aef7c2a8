/*
 * Checks square matrix element access, matrix-vector and matrix-matrix products, transpose and
 * identity for sizes 3 and 9, with a default-constructed matrix acting as zero.
 */
#include "platform/core/geometry/square_matrix.h"

#include <gtest/gtest.h>

namespace ostra {
namespace {

TEST(SquareMatrix, RowsProductsAndTranspose) {
    // Each vector is a row, so value(1, 2) reads row 1, column 2, which is 4.
    const SquareMatrix<3> m{
        {Vector3D{{1., 2., 0.}}, Vector3D{{0., 1., 4.}}, Vector3D{{5., 0., 1.}}}};
    EXPECT_EQ(m.value(1, 2), 4.);
    // Multiplying by the all-ones vector gives the row sums 1 + 2 + 0 = 3, 0 + 1 + 4 = 5 and 5 + 0
    // + 1 = 6.
    EXPECT_EQ(m * Vector3D({1., 1., 1.}), Vector3D({3., 5., 6.}));
    EXPECT_EQ(m * SquareMatrix<3>::identity(), m);
    EXPECT_EQ(m.transpose().value(2, 1), 4.);
    SquareMatrix<3> n;
    n.set_value(0, 1, 1.);
    n.set_value(2, 0, -2.);
    // (m n)^T = n^T m^T, and the product agrees with applying n then m.
    EXPECT_EQ((m * n).transpose(), n.transpose() * m.transpose());
    const Vector3D v{{3., -1., 2.}};
    EXPECT_EQ((m * n) * v, m * (n * v));
}

TEST(SquareMatrix, NineByNineIdentity) {
    Vector<9> v;
    for (local_index_t i = 0; i < 9; ++i) v.set_value(i, i * 0.5);
    EXPECT_EQ(SquareMatrix<9>::identity() * v, v);
    // A default matrix is all zeros, which n above relies on when only two of its entries are set.
    EXPECT_EQ(SquareMatrix<9>{} * v, Vector<9>{});
}

}  // namespace
}  // namespace ostra
