/*
 * Implements the compressed-row kernels: merging duplicate entries, products with a matrix and its
 * transpose, the diagonal, and the normal product AᵀA. Row-wise work goes through for_each_row,
 * where each row is written by one task only, so results do not depend on the number of threads.
 * multiply_transposed scatters into shared columns and stays serial. normal_product first indexes
 * A by columns, then counts each row of AᵀA and fills it, using per-thread workspaces stamped with
 * the current row.
 */
#include "platform/solvers/sparse_rows.h"

#include <algorithm>
#include <numeric>

#include <tbb/enumerable_thread_specific.h>

#include "platform/core/basic/parallel.h"

namespace ostra::detail {
namespace {

template <typename Body>
void for_each_row(index_t nb_rows, const Body& body) {
    // Blocks of 1024 rows keep tasks large enough for short rows; the body sees each row exactly
    // once, so it may write that row's outputs without locking.
    ostra::parallel_for(tbb::blocked_range<index_t>(0, nb_rows, 1024),
                        [&](const tbb::blocked_range<index_t>& range) {
                            for (auto row = range.begin(); row != range.end(); ++row)
                                body(row);
                        });
}

// Row `row` of matrix · x, summed in the row's order.
double row_product(const SparseRows& matrix, const double* x, index_t row) {
    double sum = 0;
    for (auto k = matrix.offsets[row]; k < matrix.offsets[row + 1]; ++k) {
        sum += matrix.values[k] * x[matrix.columns[k]];
    }
    return sum;
}

// Turns per-row counts stored at offsets[row + 1] into offsets.
void accumulate_counts(std::vector<std::size_t>& offsets) {
    // Expects offsets[0] == 0 and the count of row r at offsets[r + 1]; for example counts {0, 2,
    // 3, 1} become offsets {0, 2, 5, 6}.
    std::partial_sum(offsets.begin(), offsets.end(), offsets.begin());
}

// Marks the columns met while building one row of a product: `stamp[c]` is the
// row that last met column c, `sum[c]` its running value.
struct RowWorkspace {
    // stamp starts at NO_ID so no row has met any column yet; sum needs no initial meaning, since
    // a column's sum is zeroed when a row first meets it.
    explicit RowWorkspace(index_t nb_columns)
        : stamp(nb_columns, NO_ID), sum(nb_columns, 0.) {}
    std::vector<index_t> stamp;
    std::vector<double> sum;
    std::vector<index_t> met;
};

}  // namespace

void merge_row_entries(SparseRows& matrix) {
    // Slot row + 1 receives the merged length of that row and slot 0 stays 0, ready for
    // accumulate_counts.
    std::vector<std::size_t> merged_counts(matrix.offsets.size(), 0);
    for_each_row(matrix.nb_rows(), [&](index_t row) {
        const auto begin = matrix.offsets[row], end = matrix.offsets[row + 1];
        // Rows of least-squares systems are short: an insertion sort is fastest
        // and, being stable, keeps the order in which duplicates are added.
        for (auto i = begin + 1; i < end; ++i) {
            const auto column = matrix.columns[i];
            const auto value = matrix.values[i];
            auto j = i;
            for (; j > begin && matrix.columns[j - 1] > column; --j) {
                matrix.columns[j] = matrix.columns[j - 1];
                matrix.values[j] = matrix.values[j - 1];
            }
            matrix.columns[j] = column;
            matrix.values[j] = value;
        }
        // last marks the newest distinct entry and each duplicate folds into it: columns {3, 5, 5,
        // 7} with values {1, 2, 4, 8} compact in place to {3, 5, 7} and {1, 6, 8}.
        auto last = begin;
        for (auto i = begin; i < end; ++i) {
            if (i > begin && matrix.columns[i] == matrix.columns[last]) {
                matrix.values[last] += matrix.values[i];
                continue;
            }
            if (i > begin) ++last;
            matrix.columns[last] = matrix.columns[i];
            matrix.values[last] = matrix.values[i];
        }
        // An empty row keeps count 0; otherwise last - begin + 1 distinct columns remain at the
        // front of its range.
        merged_counts[row + 1] = end > begin ? last - begin + 1 : 0;
    });
    accumulate_counts(merged_counts);
    // Equal totals mean no row lost an entry, so every merged row already sits at its original
    // offsets and the layout stands.
    if (merged_counts.back() == matrix.nb_entries()) return;
    // Moving the rows forward in order never overwrites an unread entry.
    for (index_t row = 0; row < matrix.nb_rows(); ++row) {
        const auto from = matrix.offsets[row];
        const auto count = merged_counts[row + 1] - merged_counts[row];
        std::copy_n(matrix.columns.begin() + from, count,
                    matrix.columns.begin() + merged_counts[row]);
        std::copy_n(matrix.values.begin() + from, count,
                    matrix.values.begin() + merged_counts[row]);
    }
    // Offsets are replaced only after the move, which reads the old ones.
    matrix.offsets = std::move(merged_counts);
    matrix.columns.resize(matrix.offsets.back());
    matrix.values.resize(matrix.offsets.back());
    matrix.columns.shrink_to_fit();
    matrix.values.shrink_to_fit();
}

void multiply(const SparseRows& matrix, const double* x, double* result) {
    for_each_row(matrix.nb_rows(),
                 [&](index_t row) { result[row] = row_product(matrix, x, row); });
}

std::vector<double> diagonal(const SparseRows& matrix) {
    std::vector<double> entries(matrix.nb_rows(), 0.);
    for_each_row(matrix.nb_rows(), [&](index_t row) {
        for (auto k = matrix.offsets[row]; k < matrix.offsets[row + 1]; ++k) {
            if (matrix.columns[k] == row) entries[row] = matrix.values[k];
        }
    });
    return entries;
}

void multiply_transposed(const SparseRows& matrix, const double* x, double* result) {
    // Runs serially because different rows scatter into the same entry of result; the fixed row
    // order keeps the sums reproducible.
    std::fill_n(result, matrix.nb_columns, 0.);
    for (index_t row = 0; row < matrix.nb_rows(); ++row) {
        for (auto k = matrix.offsets[row]; k < matrix.offsets[row + 1]; ++k) {
            result[matrix.columns[k]] += matrix.values[k] * x[row];
        }
    }
}

void subtract_product(const SparseRows& matrix, const double* x, double* y) {
    for_each_row(matrix.nb_rows(),
                 [&](index_t row) { y[row] -= row_product(matrix, x, row); });
}

SparseRows normal_product(const SparseRows& matrix) {
    const index_t size = matrix.nb_columns;
    // The rows of A holding each column, in increasing order.
    std::vector<std::size_t> column_offsets(std::size_t{size} + 1, 0);
    for (const auto column : matrix.columns) ++column_offsets[column + 1];
    accumulate_counts(column_offsets);
    std::vector<index_t> column_rows(matrix.nb_entries());
    {
        // next[c] is the next free slot of column c; walking the rows in increasing order leaves
        // each column's row list sorted.
        std::vector<std::size_t> next(column_offsets.begin(), column_offsets.end() - 1);
        for (index_t row = 0; row < matrix.nb_rows(); ++row) {
            for (auto k = matrix.offsets[row]; k < matrix.offsets[row + 1]; ++k) {
                column_rows[next[matrix.columns[k]]++] = row;
            }
        }
    }
    // Each thread gets its own RowWorkspace over all size columns, built once and reused for every
    // row it handles.
    tbb::enumerable_thread_specific<RowWorkspace> workspaces{size};
    // Visits the columns of row i of AᵀA: the columns of every row of A that
    // has an entry in column i, times that entry.
    const auto visit = [&](index_t i, const auto& on_entry) {
        for (auto k = column_offsets[i]; k < column_offsets[i + 1]; ++k) {
            const auto source = column_rows[k];
            const auto begin = matrix.offsets[source], end = matrix.offsets[source + 1];
            // Rows are short: a scan finds the entry of column i.
            double weight = 0;
            for (auto l = begin; l < end; ++l) {
                if (matrix.columns[l] == i) weight = matrix.values[l];
            }
            for (auto l = begin; l < end; ++l)
                on_entry(matrix.columns[l], weight * matrix.values[l]);
        }
    };
    SparseRows result;
    result.nb_columns = size;
    result.offsets.assign(std::size_t{size} + 1, 0);
    for_each_row(size, [&](index_t i) {
        auto& workspace = workspaces.local();
        std::size_t count = 0;
        // Counting pass: a stamp equal to i means the column was already counted for row i, so
        // each distinct column counts once.
        visit(i, [&](index_t column, double) {
            if (workspace.stamp[column] == i) return;
            workspace.stamp[column] = i;
            ++count;
        });
        result.offsets[i + 1] = count;
    });
    accumulate_counts(result.offsets);
    result.columns.resize(result.offsets.back());
    result.values.resize(result.offsets.back());
    // The filling pass sees the same row indices again; a stamp left at i would skip zeroing that
    // column's sum and recording it.
    for (auto& workspace : workspaces)
        std::fill(workspace.stamp.begin(), workspace.stamp.end(), NO_ID);
    for_each_row(size, [&](index_t i) {
        auto& workspace = workspaces.local();
        workspace.met.clear();
        visit(i, [&](index_t column, double product) {
            // First meeting of this column in row i: its sum may still hold another row's value,
            // so it is reset and the column recorded.
            if (workspace.stamp[column] != i) {
                workspace.stamp[column] = i;
                workspace.sum[column] = 0.;
                workspace.met.push_back(column);
            }
            workspace.sum[column] += product;
        });
        // Sorting gives the increasing columns SparseRows requires; the distinct count equals the
        // first pass's, so the row exactly fills its slots.
        std::sort(workspace.met.begin(), workspace.met.end());
        auto slot = result.offsets[i];
        for (const auto column : workspace.met) {
            result.columns[slot] = column;
            result.values[slot++] = workspace.sum[column];
        }
    });
    return result;
}

}  // namespace ostra::detail
