#include "platform/modification/pair_multigrid.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include <absl/strings/str_cat.h>
#include <Eigen/Dense>

#include "platform/modification/index_loop.h"
#include "platform/modification/pseudo_inverse.h"
#include "platform/modification/vertex_aggregates.h"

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

// Per node, a diagonal block and one coupling block per neighbour (rows in
// increasing neighbour order).
struct Level {
    std::vector<std::size_t> offsets{0};
    std::vector<index_t> neighbours;
    std::vector<Block> couplings;
    std::vector<Block> diagonal;
    std::vector<Block> inverse_diagonal;
    // The nodes of the next level, and per node the map from its
    // aggregate's pair to its own.
    VertexAggregates aggregates;
    std::vector<Block> transports;
    // Exact inverse, on the coarsest level only.
    Eigen::MatrixXd coarsest_inverse;

    index_t nb_nodes() const { return static_cast<index_t>(diagonal.size()); }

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

// The other nodes in rows 2i and 2i + 1, in increasing order.
std::vector<index_t> row_neighbours(const SparseRows& matrix, index_t node) {
    std::vector<index_t> result;
    for (auto k = matrix.offsets[2 * node]; k < matrix.offsets[2 * node + 2]; ++k) {
        if (matrix.columns[k] / 2 != node) result.push_back(matrix.columns[k] / 2);
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

Level fine_level(const SparseRows& matrix) {
    const index_t n = matrix.nb_rows() / 2;
    Level level;
    level.diagonal.assign(n, Block::Zero());
    level.offsets.assign(std::size_t{n} + 1, 0);
    for_each_index(
        n, [&](index_t i) { level.offsets[i + 1] = row_neighbours(matrix, i).size(); });
    std::partial_sum(level.offsets.begin(), level.offsets.end(), level.offsets.begin());
    level.neighbours.resize(level.offsets.back());
    level.couplings.assign(level.offsets.back(), Block::Zero());
    for_each_index(n, [&](index_t i) {
        const auto neighbours = row_neighbours(matrix, i);
        std::copy(
            neighbours.begin(), neighbours.end(),
            level.neighbours.begin() + static_cast<std::ptrdiff_t>(level.offsets[i]));
        for (index_t r = 2 * i; r < 2 * i + 2; ++r) {
            for (auto k = matrix.offsets[r]; k < matrix.offsets[r + 1]; ++k) {
                const auto j = matrix.columns[k] / 2;
                auto& block =
                    j == i ? level.diagonal[i] : level.couplings[level.slot(i, j)];
                block(r % 2, matrix.columns[k] % 2) += matrix.values[k];
            }
        }
    });
    return level;
}

// product = level · x, in parallel over the nodes.
void apply(const Level& level, const Vector& x, Vector& product) {
    for_each_index(level.nb_nodes(), [&](index_t i) {
        Pair sum = level.diagonal[i] * pair(x, i);
        for (auto k = level.offsets[i]; k < level.offsets[i + 1]; ++k) {
            sum += level.couplings[k] * pair(x, level.neighbours[k]);
        }
        product.segment<2>(std::size_t{2} * i) = sum;
    });
}

// result = D⁻¹ x, D the diagonal blocks; x and result may be one vector.
void apply_inverse_diagonal(const Level& level, const Vector& x, Vector& result) {
    for_each_index(level.nb_nodes(), [&](index_t i) {
        result.segment<2>(std::size_t{2} * i) = level.inverse_diagonal[i] * pair(x, i);
    });
}

void invert_diagonal(Level& level) {
    level.inverse_diagonal.resize(level.nb_nodes());
    for_each_index(level.nb_nodes(), [&](index_t i) {
        level.inverse_diagonal[i] = pseudo_inverse(level.diagonal[i]);
    });
}

std::vector<double> coupling_strengths(const Level& level) {
    std::vector<double> strengths(level.couplings.size());
    for (std::size_t k = 0; k < strengths.size(); ++k)
        strengths[k] = level.couplings[k].norm();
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
            const auto& coupling = level.couplings[level.slot(parent[node], node)];
            transport = transport * nearest_orthogonal(-coupling).transpose();
        }
        level.transports[i] = transport;
    });
}

// Pᵀ A P for the prolongation P that carries each aggregate's pair to its
// members with their transports. Each coarse block is summed in member and
// neighbour order.
Level galerkin_level(const Level& fine) {
    const auto& aggregates = fine.aggregates;
    const auto n = aggregates.nb_aggregates();
    Level coarse;
    coarse.diagonal.assign(n, Block::Zero());
    coarse.offsets.assign(std::size_t{n} + 1, 0);
    std::vector<index_t> slots(n, NO_ID);
    std::vector<index_t> met;
    std::vector<Block> sums;
    std::vector<index_t> order;
    for (index_t a = 0; a < n; ++a) {
        met.clear();
        sums.clear();
        for (auto m = aggregates.member_offsets[a]; m < aggregates.member_offsets[a + 1];
             ++m) {
            const auto i = aggregates.members[m];
            const Block to_coarse = fine.transports[i].transpose();
            coarse.diagonal[a] += to_coarse * fine.diagonal[i] * fine.transports[i];
            for (auto k = fine.offsets[i]; k < fine.offsets[i + 1]; ++k) {
                const auto j = fine.neighbours[k];
                const auto b = aggregates.aggregate[j];
                const Block product = to_coarse * fine.couplings[k] * fine.transports[j];
                if (b == a) {
                    coarse.diagonal[a] += product;
                    continue;
                }
                if (slots[b] == NO_ID) {
                    slots[b] = static_cast<index_t>(met.size());
                    met.push_back(b);
                    sums.push_back(Block::Zero());
                }
                sums[slots[b]] += product;
            }
        }
        order.resize(met.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](index_t x, index_t y) { return met[x] < met[y]; });
        for (const auto k : order) {
            coarse.neighbours.push_back(met[k]);
            coarse.couplings.push_back(sums[k]);
            slots[met[k]] = NO_ID;
        }
        coarse.offsets[a + 1] = coarse.neighbours.size();
    }
    return coarse;
}

Eigen::MatrixXd dense_matrix(const Level& level) {
    const Eigen::Index size = Eigen::Index{2} * level.nb_nodes();
    Eigen::MatrixXd dense = Eigen::MatrixXd::Zero(size, size);
    for (index_t i = 0; i < level.nb_nodes(); ++i) {
        const auto row = Eigen::Index{2} * i;
        dense.block<2, 2>(row, row) = level.diagonal[i];
        for (auto k = level.offsets[i]; k < level.offsets[i + 1]; ++k) {
            dense.block<2, 2>(row, Eigen::Index{2} * level.neighbours[k]) =
                level.couplings[k];
        }
    }
    return dense;
}

// One damped block Jacobi sweep on level · result = x; `work` is scratch.
void smooth(const Level& level, const Vector& x, Vector& result, Vector& work) {
    apply(level, result, work);
    work = x - work;
    apply_inverse_diagonal(level, work, work);
    result += smoothing_damping * work;
}

}  // namespace

class PairMultigrid::Impl {
public:
    explicit Impl(const SparseRows& matrix) {
        levels_.push_back(fine_level(matrix));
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
        auto& coarsest = levels_.back();
        if (coarsest.nb_nodes() <= coarsest_size)
            coarsest.coarsest_inverse = pseudo_inverse(dense_matrix(coarsest));
    }

    void multiply(const Vector& x, Vector& product) const {
        product.resize(x.size());
        apply(levels_.front(), x, product);
    }

    // One cycle from level `index` on the residual x: symmetric (a coarse
    // correction between as many sweeps after as before), so that it can
    // precondition conjugate gradients.
    void precondition(std::size_t index, const Vector& x, Vector& result) const {
        const auto& level = levels_[index];
        result.resize(x.size());
        if (index + 1 == levels_.size()) {
            if (level.coarsest_inverse.size() > 0) {
                result = level.coarsest_inverse * x;
            } else {
                apply_inverse_diagonal(level, x, result);
            }
            return;
        }
        Vector work(x.size());
        apply_inverse_diagonal(level, x, result);
        result *= smoothing_damping;
        for (int sweep = 1; sweep < nb_sweeps; ++sweep) smooth(level, x, result, work);
        const int visits = index == 0 ? 1 : nb_coarse_visits;
        for (int visit = 0; visit < visits; ++visit)
            correct_from_coarse(index, x, result, work);
        for (int sweep = 0; sweep < nb_sweeps; ++sweep) smooth(level, x, result, work);
    }

    // Restricts the residual of level · result = x, solves for it on the
    // next level and adds the prolonged correction; `work` is scratch.
    void correct_from_coarse(std::size_t index, const Vector& x, Vector& result,
                             Vector& work) const {
        const auto& level = levels_[index];
        const auto& aggregates = level.aggregates;
        apply(level, result, work);
        work = x - work;
        Vector coarse_residual(std::size_t{2} * aggregates.nb_aggregates());
        for_each_index(aggregates.nb_aggregates(), [&](index_t a) {
            Pair sum = Pair::Zero();
            for (auto m = aggregates.member_offsets[a];
                 m < aggregates.member_offsets[a + 1]; ++m) {
                const auto i = aggregates.members[m];
                sum += level.transports[i].transpose() * pair(work, i);
            }
            coarse_residual.segment<2>(std::size_t{2} * a) = sum;
        });
        Vector coarse_correction;
        precondition(index + 1, coarse_residual, coarse_correction);
        for_each_index(level.nb_nodes(), [&](index_t i) {
            result.segment<2>(std::size_t{2} * i) +=
                coarse_scaling * level.transports[i] *
                pair(coarse_correction, aggregates.aggregate[i]);
        });
    }

    std::string level_sizes() const {
        std::string sizes;
        for (const auto& level : levels_) {
            absl::StrAppend(&sizes, sizes.empty() ? "" : ", ", level.nb_nodes());
        }
        return sizes;
    }

private:
    std::vector<Level> levels_;
};

PairMultigrid::PairMultigrid(const SparseRows& matrix)
    : impl_(std::make_unique<Impl>(matrix)) {}
PairMultigrid::~PairMultigrid() = default;
PairMultigrid::PairMultigrid(PairMultigrid&&) noexcept = default;
PairMultigrid& PairMultigrid::operator=(PairMultigrid&&) noexcept = default;

void PairMultigrid::multiply(const Vector& x, Vector& product) const {
    impl_->multiply(x, product);
}
void PairMultigrid::precondition(const Vector& x, Vector& result) const {
    impl_->precondition(0, x, result);
}
std::string PairMultigrid::level_sizes() const {
    return impl_->level_sizes();
}

}  // namespace ostra::detail
