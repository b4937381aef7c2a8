#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/basic/common.h"

namespace ostra::detail {

// A sparse matrix stored row by row (compressed rows): the entries of row r
// are columns[k], values[k] for k from offsets[r] to offsets[r + 1], columns
// increasing and distinct within a row.
struct SparseRows {
    index_t nb_columns{0};
    std::vector<std::size_t> offsets{0};
    std::vector<index_t> columns;
    std::vector<double> values;

    index_t nb_rows() const { return static_cast<index_t>(offsets.size() - 1); }
    std::size_t nb_entries() const { return columns.size(); }
};

// Sorts the entries of every row by column and adds up those of one column
// (in the order they are stored, so the sums do not depend on threads), in
// parallel over the rows; the storage shrinks to the merged entries.
void merge_row_entries(SparseRows& matrix);

// result = matrix · x, in parallel over the rows.
void multiply(const SparseRows& matrix, const double* x, double* result);

// The diagonal entries of a square matrix whose rows hold each column once
// (0 where a row has none), in parallel over the rows.
std::vector<double> diagonal(const SparseRows& matrix);

// result = matrixᵀ · x, summed in row order.
void multiply_transposed(const SparseRows& matrix, const double* x, double* result);

// y −= matrix · x, in parallel over the rows (each row's product summed as
// multiply sums it).
void subtract_product(const SparseRows& matrix, const double* x, double* y);

// AᵀA, built straight into compressed rows: a counting pass then a filling
// pass, both in parallel over the rows of the product; each entry is summed in
// a fixed order. Besides A it holds only A's pattern by columns (one index per
// entry).
SparseRows normal_product(const SparseRows& matrix);

}  // namespace ostra::detail
