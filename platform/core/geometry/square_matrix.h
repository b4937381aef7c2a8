/*
 * Keeps a fixed-size square matrix of doubles as an array of row arrays and offers the matrix
 * product, the matrix-vector product, the transpose and exact equality. The matrix product starts
 * from a default result and adds partial products into it, so it relies on the zero fill in the
 * default constructor.
 */
#pragma once

#include <array>

#include "platform/core/geometry/vector.h"

namespace ostra {

// A D x D matrix of doubles (D = 3 or 9), row-major. A default matrix is zero.
template <index_t D>
class SquareMatrix {
public:
    SquareMatrix() {
        // rows_ has no initializer of its own, so this fill is what makes a default matrix zero;
        // operator* adds into such a matrix and would otherwise add to indeterminate values.
        for (auto& row : rows_) row.fill(0.);
    }
    // The matrix whose row k is rows[k].
    explicit SquareMatrix(const std::array<Vector<D>, D>& rows) {
        for (index_t row = 0; row < D; ++row) rows_[row] = rows[row].values();
    }

    static SquareMatrix identity() {
        SquareMatrix result;
        for (index_t k = 0; k < D; ++k) result.rows_[k][k] = 1.;
        return result;
    }

    double value(index_t row, index_t column) const { return rows_[row][column]; }
    void set_value(index_t row, index_t column, double value) {
        rows_[row][column] = value;
    }

    SquareMatrix operator*(const SquareMatrix& other) const {
        SquareMatrix result;
        for (index_t row = 0; row < D; ++row) {
            for (index_t inner = 0; inner < D; ++inner) {
                const double factor = rows_[row][inner];
                // Skipping zero factors saves work on sparse rows and leaves the result unchanged
                // as long as the other matrix holds only finite entries.
                if (factor == 0.) continue;
                for (index_t column = 0; column < D; ++column) {
                    result.rows_[row][column] += factor * other.rows_[inner][column];
                }
            }
        }
        return result;
    }

    Vector<D> operator*(const Vector<D>& vector) const {
        Vector<D> result;
        for (index_t row = 0; row < D; ++row) {
            double sum = 0;
            for (index_t column = 0; column < D; ++column) {
                sum += rows_[row][column] * vector.value(column);
            }
            result.set_value(row, sum);
        }
        return result;
    }

    SquareMatrix transpose() const {
        SquareMatrix result;
        for (index_t row = 0; row < D; ++row) {
            for (index_t column = 0; column < D; ++column) {
                result.rows_[column][row] = rows_[row][column];
            }
        }
        return result;
    }

    // Compares every entry with plain ==, so there is no tolerance: -0 equals 0, and a matrix
    // holding a NaN never equals any matrix.
    bool operator==(const SquareMatrix& other) const { return rows_ == other.rows_; }

private:
    std::array<std::array<double, D>, D> rows_;
};

}  // namespace ostra
