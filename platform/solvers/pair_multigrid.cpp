#include "platform/solvers/pair_multigrid.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include <absl/strings/str_cat.h>
#include <tbb/enumerable_thread_specific.h>
#include <Eigen/Dense>

#include "platform/core/basic/index_loop.h"
#include "platform/core/basic/parallel.h"
#include "platform/solvers/block_permutation.h"
#include "platform/solvers/multigrid_cycle.h"
#include "platform/solvers/pseudo_inverse.h"
#include "platform/solvers/vertex_aggregates.h"

namespace ostra::detail {
namespace {

using Block = Eigen::Matrix2d;
using Pair = Eigen::Vector2d;
using Vector = Eigen::VectorXd;

// Levels this small are solved exactly.
constexpr index_t coarsest_size = 64;
// The cycle's settings, chosen on the seams of box models of 100k and 1M
// tetrahedra. The fine level's sweeps cost the most: one damped block Jacobi
// sweep before and after the coarse correction took fewer matrix products to
// converge than two. Coarse corrections of unsmoothed aggregation miss the
// energy inside the aggregates and come out too small; scaling them up is
// the usual remedy, and below 2 the scaled cycle stays positive definite.
// Visiting each coarse level twice from the next finer one (a W-cycle below
// the finest level) costs little, the aggregates being about 25 times fewer
// than their members, and holds back the growth of the iterations with the
// number of levels.
constexpr double smoothing_damping = 0.8;
constexpr int nb_sweeps = 1;
constexpr double coarse_scaling = 1.5;
constexpr int nb_coarse_visits = 2;

Pair pair(const Vector& x, index_t node) {
    return x.segment<2>(std::size_t{2} * node);
}

// The rotation or reflection nearest to a 2×2 block: every block is the sum
// p·Rot(α) + q·Ref(β) of a rotation and a reflection, and the larger term
// names the nearest. A zero block gives the identity.
Block nearest_orthogonal(const Block& block) {
    const double a = block(0, 0), b = block(0, 1), c = block(1, 0), d = block(1, 1);
    Block result;
    if (std::hypot(a + d, c - b) >= std::hypot(a - d, b + c)) {
        const double angle = std::atan2(c - b, a + d);
        result << std::cos(angle), -std::sin(angle), std::sin(angle), std::cos(angle);
    } else {
        const double angle = std::atan2(b + c, a - d);
        result << std::cos(angle), std::sin(angle), std::sin(angle), -std::cos(angle);
    }
    return result;
}

// A coupling that is a scaled rotation [[a, −c], [c, a]] (kind 1) or
// reflection [[a, c], [c, −a]] (kind −1), as the seam rows of a periodic
// parameterization give, can be kept as (a, c) and its kind: a product then
// streams about half the bytes. Its entries are the block's own, so products
// sum exactly the same numbers.
struct Conformal {
    double a;
    double c;
};

std::optional<std::pair<Conformal, std::int8_t>> conformal(const Block& block) {
    const double a = block(0, 0), c = block(1, 0);
    if (block(1, 1) == a && block(0, 1) == -c) return std::pair{Conformal{a, c}, 1};
    if (block(1, 1) == -a && block(0, 1) == c) return std::pair{Conformal{a, c}, -1};
    return std::nullopt;
}

// Per node, a diagonal block and one coupling block per neighbour (rows in
// increasing neighbour order), stored as blocks or, when every one of them
// is one, as conformal couplings.
struct Level {
    std::vector<std::size_t> offsets{0};
    std::vector<index_t> neighbours;
    std::vector<Block> couplings;
    // In place of `couplings` when each of them is conformal: their (a, c)
    // and kinds.
    std::vector<Conformal> conformal_couplings;
    std::vector<std::int8_t> conformal_kinds;
    std::vector<Block> diagonal;
    std::vector<Block> inverse_diagonal;
    // The nodes of the next level, and per node the map from its
    // aggregate's pair to its own.
    VertexAggregates aggregates;
    std::vector<Block> transports;
    // Exact inverse, on the coarsest level only.
    Eigen::MatrixXd coarsest_inverse;

    index_t nb_nodes() const { return static_cast<index_t>(diagonal.size()); }

    bool is_conformal() const { return !conformal_kinds.empty(); }

    Block coupling(std::size_t k) const {
        if (!is_conformal()) return couplings[k];
        const auto [a, c] = conformal_couplings[k];
        const double kind = conformal_kinds[k];
        Block block;
        block << a, -kind * c, c, kind * a;
        return block;
    }

    // Where the coupling of a node with one of its neighbours is stored.
    std::size_t slot(index_t node, index_t neighbour) const {
        const auto first =
            neighbours.begin() + static_cast<std::ptrdiff_t>(offsets[node]);
        const auto last =
            neighbours.begin() + static_cast<std::ptrdiff_t>(offsets[node + 1]);
        return static_cast<std::size_t>(std::lower_bound(first, last, neighbour) -
                                        neighbours.begin());
    }
};

// The rows of A holding each node's variables, in increasing order.
struct NodeRows {
    std::vector<std::size_t> offsets;
    std::vector<index_t> rows;
};

// A row's entries are sorted by column: both variables of a node are
// neighbours there.
bool starts_node(const SparseRows& rows, std::size_t entry, index_t row) {
    return entry == rows.offsets[row] ||
           rows.columns[entry] / 2 != rows.columns[entry - 1] / 2;
}

NodeRows node_rows(const SparseRows& rows) {
    NodeRows result;
    result.offsets.assign(std::size_t{rows.nb_columns / 2} + 1, 0);
    for (index_t row = 0; row < rows.nb_rows(); ++row) {
        for (auto k = rows.offsets[row]; k < rows.offsets[row + 1]; ++k) {
            if (starts_node(rows, k, row)) ++result.offsets[rows.columns[k] / 2 + 1];
        }
    }
    std::partial_sum(result.offsets.begin(), result.offsets.end(),
                     result.offsets.begin());
    result.rows.resize(result.offsets.back());
    std::vector<std::size_t> next(result.offsets.begin(), result.offsets.end() - 1);
    for (index_t row = 0; row < rows.nb_rows(); ++row) {
        for (auto k = rows.offsets[row]; k < rows.offsets[row + 1]; ++k) {
            if (starts_node(rows, k, row)) result.rows[next[rows.columns[k] / 2]++] = row;
        }
    }
    return result;
}

// Reading a node's rows is a chain of dependent loads scattered over memory
// (the node's row list, each row's extent, each row's entries): done node
// after node it stalls on every miss. Fetching each link a few nodes ahead
// of its use overlaps the misses of successive nodes.
class RowPrefetcher {
public:
    RowPrefetcher(const SparseRows& rows, const NodeRows& by_node)
        : rows_(rows), by_node_(by_node) {}

    // Nodes visited in the order `nodes(i)` gives: fetches the links of the
    // nodes ahead of node i, each link at its own distance.
    template <typename Nodes>
    void ahead_of(index_t i, index_t nb_nodes, const Nodes& nodes) const {
        if (i + list_distance < nb_nodes)
            prefetch(&by_node_.offsets[nodes(i + list_distance)]);
        if (i + rows_distance < nb_nodes) {
            const auto node = nodes(i + rows_distance);
            const auto first = by_node_.offsets[node], last = by_node_.offsets[node + 1];
            for (auto m = first; m < last; m += line / sizeof(index_t))
                prefetch(&by_node_.rows[m]);
        }
        if (i + extent_distance < nb_nodes) {
            for_rows(nodes(i + extent_distance),
                     [&](index_t row) { prefetch(&rows_.offsets[row]); });
        }
        if (i + entries_distance < nb_nodes) {
            for_rows(nodes(i + entries_distance), [&](index_t row) {
                prefetch(&rows_.columns[rows_.offsets[row]]);
                prefetch(&rows_.values[rows_.offsets[row]]);
            });
        }
    }

private:
    static constexpr std::size_t line = 64;
    static constexpr index_t list_distance = 16;
    static constexpr index_t rows_distance = 12;
    static constexpr index_t extent_distance = 8;
    static constexpr index_t entries_distance = 4;

    static void prefetch(const void* address) { __builtin_prefetch(address); }

    template <typename Body>
    void for_rows(index_t node, const Body& body) const {
        for (auto m = by_node_.offsets[node]; m < by_node_.offsets[node + 1]; ++m)
            body(by_node_.rows[m]);
    }

    const SparseRows& rows_;
    const NodeRows& by_node_;
};

// Sums the 2×2 blocks of one row at a time, per column: stamps_[c] tells
// whether column c was met in the current row, sums_[c] is its running sum.
// Each sum is taken in the order its blocks come, whatever the threads.
class RowSums {
public:
    explicit RowSums(index_t nb_columns) : stamps_(nb_columns, 0), sums_(nb_columns) {}

    // Starts a row; counting records the columns and leaves the blocks out.
    enum class Pass : std::uint8_t { count, sum };
    void start(Pass pass) {
        ++stamp_;
        met_.clear();
        only_counting_ = pass == Pass::count;
    }

    void add(index_t column, const Block& block) {
        if (stamps_[column] != stamp_) {
            stamps_[column] = stamp_;
            met_.push_back(column);
            if (!only_counting_) sums_[column] = block;
            return;
        }
        if (!only_counting_) sums_[column] += block;
    }

    // The columns met in the row, in increasing order.
    const std::vector<index_t>& sorted_columns() {
        std::sort(met_.begin(), met_.end());
        return met_;
    }

    const Block& sum(index_t column) const { return sums_[column]; }

private:
    std::uint64_t stamp_{0};
    bool only_counting_{false};
    std::vector<std::uint64_t> stamps_;
    std::vector<Block> sums_;
    std::vector<index_t> met_;
};

enum class CouplingStorage : std::uint8_t { blocks, conformal };

// The level whose row i `add_row(i, sums)` adds up, its diagonal block in
// column i, into storage sized by `offsets` (per node, at i + 1, the number
// of its columns other than itself; offsets[0] = 0). None when conformal
// storage is asked for and a coupling is not conformal.
template <typename AddRow>
std::optional<Level> filled_level(std::vector<std::size_t> offsets, const AddRow& add_row,
                                  CouplingStorage storage) {
    const auto nb_nodes = static_cast<index_t>(offsets.size() - 1);
    tbb::enumerable_thread_specific<RowSums> workspaces{nb_nodes};
    Level level;
    level.diagonal.assign(nb_nodes, Block::Zero());
    level.offsets = std::move(offsets);
    std::partial_sum(level.offsets.begin(), level.offsets.end(), level.offsets.begin());
    const auto nb_couplings = level.offsets.back();
    level.neighbours.resize(nb_couplings);
    if (storage == CouplingStorage::conformal) {
        level.conformal_couplings.resize(nb_couplings);
        level.conformal_kinds.resize(nb_couplings);
    } else {
        level.couplings.resize(nb_couplings);
    }
    std::atomic<bool> all_conformal{true};
    for_each_index(nb_nodes, [&](index_t i) {
        auto& sums = workspaces.local();
        sums.start(RowSums::Pass::sum);
        add_row(i, sums);
        auto slot = level.offsets[i];
        for (const auto j : sums.sorted_columns()) {
            if (j == i) {
                level.diagonal[i] = sums.sum(j);
                continue;
            }
            level.neighbours[slot] = j;
            if (storage == CouplingStorage::blocks) {
                level.couplings[slot++] = sums.sum(j);
            } else if (const auto coupling = conformal(sums.sum(j))) {
                level.conformal_couplings[slot] = coupling->first;
                level.conformal_kinds[slot++] = coupling->second;
            } else {
                all_conformal = false;
                return;
            }
        }
    });
    if (!all_conformal) return std::nullopt;
    return level;
}

// The same, its storage sized by a first pass that only counts columns, so
// that no row is stored twice.
template <typename AddRow>
Level level_from_rows(index_t nb_nodes, const AddRow& add_row) {
    tbb::enumerable_thread_specific<RowSums> workspaces{nb_nodes};
    std::vector<std::size_t> offsets(std::size_t{nb_nodes} + 1, 0);
    for_each_index(nb_nodes, [&](index_t i) {
        auto& sums = workspaces.local();
        sums.start(RowSums::Pass::count);
        add_row(i, sums);
        const auto& columns = sums.sorted_columns();
        offsets[i + 1] = columns.size() - static_cast<std::size_t>(std::count(
                                              columns.begin(), columns.end(), i));
    });
    return *filled_level(std::move(offsets), add_row, CouplingStorage::blocks);
}

// The nodes in breadth-first order from node 0 (then from the first node
// not reached): nodes coupled to each other get close numbers, so that the
// products read neighbours from cache even on meshes numbered at random.
// The walk reads every row of every node once, as building the fine level
// does: it counts each node's neighbours on the way.
struct NodeOrder {
    std::vector<index_t> nodes;
    // At i + 1, the number of nodes other than nodes[i] sharing a row with it.
    std::vector<std::size_t> nb_neighbours;
};

// The walk goes a level at a time: the rows of a level's nodes are read in
// parallel, each node listing the nodes its rows hold (once each, in the
// order met), then the lists are taken in order, appending the nodes not
// reached yet. The order is that of a node-by-node walk.
NodeOrder breadth_first_order(const SparseRows& rows, const NodeRows& by_node) {
    const index_t n = rows.nb_columns / 2;
    NodeOrder result;
    auto& order = result.nodes;
    order.reserve(n);
    result.nb_neighbours.assign(std::size_t{n} + 1, 0);
    std::vector<char> reached(n, 0);
    // Per thread, the last node whose rows met each node.
    tbb::enumerable_thread_specific<std::vector<index_t>> met_by{
        std::vector<index_t>(n, NO_ID)};
    std::vector<std::vector<index_t>> met;
    const RowPrefetcher prefetcher{rows, by_node};
    // Lists what the rows of order[i] meet, for i in the range, into
    // met[i - level]; the level ends at `end`.
    const auto list_met = [&](const tbb::blocked_range<std::size_t>& range,
                              std::size_t level, std::size_t end) {
        auto& last_met_by = met_by.local();
        for (auto i = range.begin(); i < range.end(); ++i) {
            prefetcher.ahead_of(static_cast<index_t>(i), static_cast<index_t>(end),
                                [&](index_t j) { return order[j]; });
            const auto node = order[i];
            auto& list = met[i - level];
            list.clear();
            for (auto m = by_node.offsets[node]; m < by_node.offsets[node + 1]; ++m) {
                const auto row = by_node.rows[m];
                for (auto k = rows.offsets[row]; k < rows.offsets[row + 1]; ++k) {
                    const auto other = rows.columns[k] / 2;
                    if (other == node || last_met_by[other] == node) continue;
                    last_met_by[other] = node;
                    list.push_back(other);
                }
            }
            result.nb_neighbours[i + 1] = list.size();
        }
    };
    for (index_t start = 0; start < n; ++start) {
        if (reached[start] != 0) continue;
        reached[start] = 1;
        order.push_back(start);
        for (std::size_t first = order.size() - 1; first < order.size();) {
            const auto last = order.size();
            if (met.size() < last - first) met.resize(last - first);
            ostra::parallel_for(tbb::blocked_range<std::size_t>(first, last, 64),
                                [&](const tbb::blocked_range<std::size_t>& range) {
                                    list_met(range, first, last);
                                });
            for (auto i = first; i < last; ++i) {
                for (const auto other : met[i - first]) {
                    if (reached[other] != 0) continue;
                    reached[other] = 1;
                    order.push_back(other);
                }
            }
            first = last;
        }
    }
    return result;
}

// The fine level is AᵀA with its nodes renumbered: node i of the level is
// node order[i] of A. Each row of A holding a node adds to the node's row
// the outer product of its coefficients on the node with those on every
// node it holds. Its couplings are kept conformal when they all are (the
// products, most of a solve, read the fine level).
Level fine_level(const SparseRows& rows, const NodeRows& by_node, NodeOrder order) {
    const auto& nodes = order.nodes;
    std::vector<index_t> position(nodes.size());
    for (index_t i = 0; i < nodes.size(); ++i) position[nodes[i]] = i;
    const RowPrefetcher prefetcher{rows, by_node};
    const auto nb_nodes = static_cast<index_t>(nodes.size());
    const auto add_row = [&](index_t i, RowSums& sums) {
        prefetcher.ahead_of(i, nb_nodes, [&](index_t j) { return nodes[j]; });
        const auto node = nodes[i];
        for (auto n = by_node.offsets[node]; n < by_node.offsets[node + 1]; ++n) {
            const auto row = by_node.rows[n];
            Pair own = Pair::Zero();
            for (auto k = rows.offsets[row]; k < rows.offsets[row + 1]; ++k) {
                if (rows.columns[k] / 2 == node)
                    own[rows.columns[k] % 2] += rows.values[k];
            }
            for (auto k = rows.offsets[row]; k < rows.offsets[row + 1]; ++k) {
                Block product = Block::Zero();
                product.col(rows.columns[k] % 2) = own * rows.values[k];
                sums.add(position[rows.columns[k] / 2], product);
            }
        }
    };
    if (auto level =
            filled_level(order.nb_neighbours, add_row, CouplingStorage::conformal))
        return std::move(*level);
    return *filled_level(std::move(order.nb_neighbours), add_row,
                         CouplingStorage::blocks);
}

// (level · x) at one node. Plain sums in registers: this loop is most of
// the solve's time.
Pair product_at(const Level& level, const Vector& x, index_t i) {
    const double* values = x.data();
    const auto& diagonal = level.diagonal[i];
    const double x0 = values[2 * i], x1 = values[2 * i + 1];
    double sum0 = diagonal(0, 0) * x0 + diagonal(0, 1) * x1;
    double sum1 = diagonal(1, 0) * x0 + diagonal(1, 1) * x1;
    const auto* neighbours = level.neighbours.data();
    const auto begin = level.offsets[i], end = level.offsets[i + 1];
    if (level.is_conformal()) {
        const auto* couplings = level.conformal_couplings.data();
        const auto* kinds = level.conformal_kinds.data();
        for (auto k = begin; k < end; ++k) {
            const double* y = values + std::size_t{2} * neighbours[k];
            const auto [a, c] = couplings[k];
            const double kind = kinds[k];
            sum0 += a * y[0] + (-kind * c) * y[1];
            sum1 += c * y[0] + (kind * a) * y[1];
        }
        return {sum0, sum1};
    }
    const auto* couplings = level.couplings.data();
    for (auto k = begin; k < end; ++k) {
        const double* y = values + std::size_t{2} * neighbours[k];
        const auto& coupling = couplings[k];
        sum0 += coupling(0, 0) * y[0] + coupling(0, 1) * y[1];
        sum1 += coupling(1, 0) * y[0] + coupling(1, 1) * y[1];
    }
    return {sum0, sum1};
}

void invert_diagonal(Level& level) {
    level.inverse_diagonal.resize(level.nb_nodes());
    for_each_index(level.nb_nodes(), [&](index_t i) {
        level.inverse_diagonal[i] = pseudo_inverse(level.diagonal[i]);
    });
}

std::vector<double> coupling_strengths(const Level& level) {
    std::vector<double> strengths(level.neighbours.size());
    for (std::size_t k = 0; k < strengths.size(); ++k)
        strengths[k] = level.coupling(k).norm();
    return strengths;
}

// A low-energy vector x carries x(j) = Qᵀ x(i) across a coupling block −c·Q:
// each node's transport composes those steps up to its aggregate's root.
void compute_transports(Level& level) {
    const auto& parent = level.aggregates.parent;
    level.transports.resize(level.nb_nodes());
    for_each_index(level.nb_nodes(), [&](index_t i) {
        Block transport = Block::Identity();
        for (auto node = i; parent[node] != node; node = parent[node]) {
            const auto coupling = level.coupling(level.slot(parent[node], node));
            transport = transport * nearest_orthogonal(-coupling).transpose();
        }
        level.transports[i] = transport;
    });
}

// Pᵀ A P for the prolongation P that carries each aggregate's pair to its
// members with their transports.
Level galerkin_level(const Level& fine) {
    const auto& aggregates = fine.aggregates;
    return level_from_rows(aggregates.nb_aggregates(), [&](index_t a, RowSums& sums) {
        for (auto m = aggregates.member_offsets[a]; m < aggregates.member_offsets[a + 1];
             ++m) {
            const auto i = aggregates.members[m];
            const Block to_coarse = fine.transports[i].transpose();
            sums.add(a, to_coarse * fine.diagonal[i] * fine.transports[i]);
            for (auto k = fine.offsets[i]; k < fine.offsets[i + 1]; ++k) {
                const auto j = fine.neighbours[k];
                sums.add(aggregates.aggregate[j],
                         to_coarse * fine.coupling(k) * fine.transports[j]);
            }
        }
    });
}

Eigen::MatrixXd dense_matrix(const Level& level) {
    const Eigen::Index size = Eigen::Index{2} * level.nb_nodes();
    Eigen::MatrixXd dense = Eigen::MatrixXd::Zero(size, size);
    for (index_t i = 0; i < level.nb_nodes(); ++i) {
        const auto row = Eigen::Index{2} * i;
        dense.block<2, 2>(row, row) = level.diagonal[i];
        for (auto k = level.offsets[i]; k < level.offsets[i + 1]; ++k) {
            dense.block<2, 2>(row, Eigen::Index{2} * level.neighbours[k]) =
                level.coupling(k);
        }
    }
    return dense;
}

// One damped block Jacobi sweep on level · result = x; `work` is scratch
// and swaps with result.
void smooth(const Level& level, const Vector& x, Vector& result, Vector& work) {
    for_each_index(level.nb_nodes(), [&](index_t i) {
        const Pair residual = pair(x, i) - product_at(level, result, i);
        work.segment<2>(std::size_t{2} * i) =
            pair(result, i) + smoothing_damping * (level.inverse_diagonal[i] * residual);
    });
    result.swap(work);
}

}  // namespace

class PairMultigrid::Impl {
public:
    explicit Impl(const SparseRows& rows) {
        {
            const auto by_node = node_rows(rows);
            auto order = breadth_first_order(rows, by_node);
            order_ = order.nodes;
            levels_.push_back(fine_level(rows, by_node, std::move(order)));
        }
        invert_diagonal(levels_.back());
        while (levels_.back().nb_nodes() > coarsest_size) {
            auto& fine = levels_.back();
            fine.aggregates = aggregate_vertices(fine.offsets, fine.neighbours,
                                                 coupling_strengths(fine));
            // Aggregation has stalled (isolated nodes): stop here.
            if (fine.aggregates.nb_aggregates() * 10 > fine.nb_nodes() * 9) break;
            compute_transports(fine);
            Level coarse = galerkin_level(fine);
            invert_diagonal(coarse);
            levels_.push_back(std::move(coarse));
        }
        invert_coarsest();
        scratch_.resize(levels_.size());
    }

    void shift_diagonal(const Vector& shift) {
        auto& fine = levels_.front();
        if (unshifted_diagonal_.empty()) unshifted_diagonal_ = fine.diagonal;
        for_each_index(fine.nb_nodes(), [&](index_t i) {
            const auto node = std::size_t{order_[i]};
            fine.diagonal[i] = unshifted_diagonal_[i];
            fine.diagonal[i](0, 0) += shift[2 * node];
            fine.diagonal[i](1, 1) += shift[2 * node + 1];
        });
        invert_diagonal(fine);
        for (std::size_t index = 1; index < levels_.size(); ++index) {
            levels_[index].diagonal = galerkin_level(levels_[index - 1]).diagonal;
            invert_diagonal(levels_[index]);
        }
        invert_coarsest();
    }

    void multiply(const Vector& x, Vector& product) const {
        to_level(x, in_);
        level_multiply(in_, out_);
        from_level(out_, product);
    }

    void precondition(const Vector& x, Vector& result) const {
        to_level(x, in_);
        precondition(0, in_, out_);
        from_level(out_, result);
    }

    void to_level(const Vector& x, Vector& level_x) const {
        gather_blocks<2>(order_, x, level_x);
    }

    void from_level(const Vector& level_x, Vector& x) const {
        scatter_blocks<2>(order_, level_x, x);
    }

    void level_multiply(const Vector& x, Vector& product) const {
        const auto& level = levels_.front();
        product.resize(x.size());
        for_each_index(level.nb_nodes(), [&](index_t i) {
            product.segment<2>(std::size_t{2} * i) = product_at(level, x, i);
        });
    }

    // One cycle from level `index` on the residual x: symmetric (a coarse
    // correction between as many sweeps after as before), so that it can
    // precondition conjugate gradients.
    void precondition(std::size_t index, const Vector& x, Vector& result) const {
        const auto& level = levels_[index];
        result.resize(x.size());
        if (index + 1 == levels_.size() && level.coarsest_inverse.size() > 0) {
            result.noalias() = level.coarsest_inverse * x;
            return;
        }
        // The first sweep starts from zero.
        for_each_index(level.nb_nodes(), [&](index_t i) {
            result.segment<2>(std::size_t{2} * i) =
                smoothing_damping * (level.inverse_diagonal[i] * pair(x, i));
        });
        if (index + 1 == levels_.size()) return;
        auto& work = scratch_[index].work;
        work.resize(x.size());
        finish_symmetric_cycle(
            nb_sweeps, index == 0 ? 1 : nb_coarse_visits,
            [&] { smooth(level, x, result, work); },
            [&] { correct_from_coarse(index, x, result); });
    }

    // Restricts the residual of level · result = x, solves for it on the
    // next level and adds the prolonged correction.
    void correct_from_coarse(std::size_t index, const Vector& x, Vector& result) const {
        const auto& level = levels_[index];
        const auto& aggregates = level.aggregates;
        auto& coarse = scratch_[index + 1];
        coarse.rhs.resize(std::size_t{2} * aggregates.nb_aggregates());
        for_each_index(aggregates.nb_aggregates(), [&](index_t a) {
            Pair sum = Pair::Zero();
            for (auto m = aggregates.member_offsets[a];
                 m < aggregates.member_offsets[a + 1]; ++m) {
                const auto i = aggregates.members[m];
                sum += level.transports[i].transpose() *
                       (pair(x, i) - product_at(level, result, i));
            }
            coarse.rhs.segment<2>(std::size_t{2} * a) = sum;
        });
        precondition(index + 1, coarse.rhs, coarse.solution);
        for_each_index(level.nb_nodes(), [&](index_t i) {
            result.segment<2>(std::size_t{2} * i) +=
                coarse_scaling * level.transports[i] *
                pair(coarse.solution, aggregates.aggregate[i]);
        });
    }

    void invert_coarsest() {
        auto& coarsest = levels_.back();
        if (coarsest.nb_nodes() <= coarsest_size)
            coarsest.coarsest_inverse = pseudo_inverse(dense_matrix(coarsest));
    }

    std::string level_sizes() const {
        std::string sizes;
        for (const auto& level : levels_) {
            absl::StrAppend(&sizes, sizes.empty() ? "" : ", ", level.nb_nodes());
        }
        return sizes;
    }

private:
    // Per level, the vectors a cycle works in: allocated once, so that
    // preconditioning is not slowed by page faults. Cycles therefore run one
    // at a time.
    struct Scratch {
        Vector rhs, solution, work;
    };

    // The fine level's node i is node order_[i] of the rows.
    std::vector<index_t> order_;
    std::vector<Level> levels_;
    // The fine level's diagonal before any shift, once there is one.
    std::vector<Block> unshifted_diagonal_;
    mutable std::vector<Scratch> scratch_;
    // The callers' vectors in the fine level's numbering.
    mutable Vector in_, out_;
};

PairMultigrid::PairMultigrid(const SparseRows& rows)
    : impl_(std::make_unique<Impl>(rows)) {}
PairMultigrid::~PairMultigrid() = default;
PairMultigrid::PairMultigrid(PairMultigrid&&) noexcept = default;
PairMultigrid& PairMultigrid::operator=(PairMultigrid&&) noexcept = default;

void PairMultigrid::shift_diagonal(const Vector& shift) {
    impl_->shift_diagonal(shift);
}
void PairMultigrid::multiply(const Vector& x, Vector& product) const {
    impl_->multiply(x, product);
}
void PairMultigrid::precondition(const Vector& x, Vector& result) const {
    impl_->precondition(x, result);
}
void PairMultigrid::to_level(const Vector& x, Vector& level_x) const {
    impl_->to_level(x, level_x);
}
void PairMultigrid::from_level(const Vector& level_x, Vector& x) const {
    impl_->from_level(level_x, x);
}
void PairMultigrid::level_multiply(const Vector& x, Vector& product) const {
    impl_->level_multiply(x, product);
}
void PairMultigrid::level_precondition(const Vector& x, Vector& result) const {
    impl_->precondition(0, x, result);
}
std::string PairMultigrid::level_sizes() const {
    return impl_->level_sizes();
}

}  // namespace ostra::detail
