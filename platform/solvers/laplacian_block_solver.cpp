#include "platform/solvers/laplacian_block_solver.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include <absl/strings/str_cat.h>
#include <Eigen/Dense>

#include "platform/core/basic/index_loop.h"
#include "platform/core/basic/logger.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/basic/timer.h"
#include "platform/solvers/block_permutation.h"
#include "platform/solvers/conjugate_gradient.h"
#include "platform/solvers/multigrid_cycle.h"
#include "platform/solvers/pseudo_inverse.h"
#include "platform/solvers/vertex_aggregates.h"

namespace ostra {
namespace {

[[noreturn]] void fail(const std::string& message) {
    throw OpenOstraPlatformException("Modification",
                                     absl::StrCat("[LaplacianBlockSolver] ", message));
}

// Levels this small are solved exactly.
constexpr index_t coarsest_size = 64;
// Damping of the block Jacobi smoother: 2/3 damps the high frequencies of a
// Laplacian best.
constexpr double smoothing_damping = 2. / 3.;
// Smoothing sweeps before and after each coarse correction.
constexpr int nb_sweeps = 2;
// Piecewise-constant prolongation makes coarse corrections too small (they
// miss the energy inside the aggregates); scaling them up is the usual remedy.
// Below 2 the cycle stays positive definite. On box and cylinder models 1.8
// with two sweeps took half the iterations of 1.0 with one, for about the same
// work.
constexpr double coarse_scaling = 1.8;

}  // namespace

template <index_t Size>
class LaplacianBlockSolver<Size>::Impl {
    using Vector = Eigen::VectorXd;
    using BlockVector = Eigen::Matrix<double, Size, 1>;
    using Matrix = Eigen::Matrix<double, Size, Size, Eigen::RowMajor>;

    // L ⊗ I + diag(Q): a weighted graph Laplacian shared by the components
    // plus the summed vertex terms.
    struct Level {
        std::vector<std::size_t> offsets{0};
        std::vector<index_t> neighbours;
        std::vector<double> weights;
        // Whether every weight is 1 (the caller's graph): products then skip
        // reading and multiplying them, which gives the same sums.
        bool unit_weights{false};
        std::vector<double> degrees;
        // Per vertex, the index of its summed term, or NO_ID.
        std::vector<index_t> term_slots;
        std::vector<Matrix> terms;
        // Pseudo-inverses of the diagonal blocks, per term slot.
        std::vector<Matrix> inverse_blocks;
        // The vertices of the next level.
        detail::VertexAggregates aggregates;
        // Exact inverse, on the coarsest level only.
        Eigen::MatrixXd coarsest_inverse;

        index_t nb_vertices() const { return static_cast<index_t>(degrees.size()); }
    };

public:
    Impl(index_t nb_vertices, index_t nb_edges, const EdgeVertices& edge_vertices,
         LaplacianBlockSolverOptions options)
        : options_(options),
          values_(Vector::Zero(Eigen::Index{Size} * nb_vertices)),
          linear_(Vector::Zero(Eigen::Index{Size} * nb_vertices)) {
        input_.term_slots.assign(nb_vertices, NO_ID);
        build_graph(input_, nb_vertices, nb_edges, edge_vertices);
    }

    index_t nb_vertices() const { return static_cast<index_t>(values_.size() / Size); }

    void add_vertex_term(index_t vertex, const BlockMatrix& quadratic,
                         const Block& linear) {
        if (vertex >= nb_vertices())
            fail(absl::StrCat("vertex ", vertex, " out of range"));
        auto& slot = input_.term_slots[vertex];
        if (slot == NO_ID) {
            slot = static_cast<index_t>(input_.terms.size());
            input_.terms.push_back(Matrix::Zero());
        }
        input_.terms[slot] += Eigen::Map<const Matrix>(quadratic.data());
        linear_.template segment<Size>(std::size_t{Size} * vertex) +=
            Eigen::Map<const BlockVector>(linear.data());
    }

    void set_value(index_t vertex, const Block& value) {
        values_.template segment<Size>(std::size_t{Size} * vertex) =
            Eigen::Map<const BlockVector>(value.data());
    }

    Block value(index_t vertex) const {
        Block result;
        Eigen::Map<BlockVector>(result.data()) =
            values_.template segment<Size>(std::size_t{Size} * vertex);
        return result;
    }

    void solve() {
        const Timer timer;
        build_preconditioner();
        scratch_.assign(levels_.size(), {});
        Logger::debug("[LaplacianBlockSolver] Levels of ", level_sizes(),
                      " vertices built in ", timer.duration());
        // The solve works in the fine level's order, the conjugate gradients
        // in the caller's: their sums do not depend on the renumbering.
        Vector in, out;
        const auto multiply = [&](const Vector& x, Vector& product) {
            if (order_.empty()) {
                apply(levels_.front(), x, product);
                return;
            }
            detail::gather_blocks<Size>(order_, x, in);
            out.resize(x.size());
            apply(levels_.front(), in, out);
            detail::scatter_blocks<Size>(order_, out, product);
        };
        Vector rhs(values_.size());
        multiply(values_, rhs);
        rhs = linear_ - rhs;
        const index_t max_iterations =
            options_.max_iterations != 0
                ? options_.max_iterations
                : std::max<index_t>(1000, 2 * static_cast<index_t>(values_.size()));
        Vector correction;
        const auto result = detail::solve_conjugate_gradient(
            multiply,
            [&](const Vector& x, Vector& preconditioned) {
                if (order_.empty()) {
                    precondition(0, x, preconditioned);
                    return;
                }
                detail::gather_blocks<Size>(order_, x, in);
                precondition(0, in, out);
                detail::scatter_blocks<Size>(order_, out, preconditioned);
            },
            rhs, options_.tolerance, max_iterations, correction);
        values_ += correction;
        if (!values_.allFinite()) fail("the solution is not finite");
        Logger::debug("[LaplacianBlockSolver] Conjugate gradients: ", result.iterations,
                      " iterations, relative residual ", result.relative_residual, " in ",
                      timer.duration());
    }

private:
    std::string level_sizes() const {
        std::string sizes;
        for (const auto& level : levels_) {
            absl::StrAppend(&sizes, sizes.empty() ? "" : ", ", level.nb_vertices());
        }
        return sizes;
    }

    static BlockVector block(const Vector& x, index_t vertex) {
        return x.template segment<Size>(std::size_t{Size} * vertex);
    }

    static void build_graph(Level& level, index_t nb_vertices, index_t nb_edges,
                            const EdgeVertices& edge_vertices) {
        std::vector<std::array<index_t, 2>> edges(nb_edges);
        level.offsets.assign(std::size_t{nb_vertices} + 1, 0);
        for (index_t e = 0; e < nb_edges; ++e) {
            edges[e] = edge_vertices(e);
            for (const auto v : edges[e]) {
                if (v >= nb_vertices)
                    fail(absl::StrCat("edge vertex ", v, " out of range"));
                ++level.offsets[v + 1];
            }
        }
        std::partial_sum(level.offsets.begin(), level.offsets.end(),
                         level.offsets.begin());
        level.neighbours.resize(level.offsets.back());
        level.weights.assign(level.offsets.back(), 1.);
        level.unit_weights = true;
        std::vector<std::size_t> next(level.offsets.begin(), level.offsets.end() - 1);
        for (const auto& [a, b] : edges) {
            level.neighbours[next[a]++] = b;
            level.neighbours[next[b]++] = a;
        }
        level.degrees.resize(nb_vertices);
        for (index_t v = 0; v < nb_vertices; ++v) {
            level.degrees[v] =
                static_cast<double>(level.offsets[v + 1] - level.offsets[v]);
        }
    }

    // ((L ⊗ I + diag(Q)) x) at one vertex.
    static BlockVector product_at(const Level& level, const Vector& x, index_t v) {
        BlockVector sum = level.degrees[v] * block(x, v);
        if (level.unit_weights) {
            for (auto k = level.offsets[v]; k < level.offsets[v + 1]; ++k)
                sum -= block(x, level.neighbours[k]);
        } else {
            for (auto k = level.offsets[v]; k < level.offsets[v + 1]; ++k)
                sum -= level.weights[k] * block(x, level.neighbours[k]);
        }
        if (const auto slot = level.term_slots[v]; slot != NO_ID) {
            sum += level.terms[slot] * block(x, v);
        }
        return sum;
    }

    // product = (L ⊗ I + diag(Q)) x, in parallel over the vertices.
    static void apply(const Level& level, const Vector& x, Vector& product) {
        detail::for_each_index(level.nb_vertices(), [&](index_t v) {
            product.template segment<Size>(std::size_t{Size} * v) =
                product_at(level, x, v);
        });
    }

    // D⁻¹ x at one vertex, D the diagonal blocks.
    static BlockVector block_inverse_at(const Level& level, const BlockVector& x,
                                        index_t v) {
        if (const auto slot = level.term_slots[v]; slot != NO_ID) {
            return level.inverse_blocks[slot] * x;
        }
        // A vertex in no edge and no term has a zero row: its value keeps
        // the start.
        return level.degrees[v] > 0 ? BlockVector(x / level.degrees[v])
                                    : BlockVector::Zero();
    }

    // result = D⁻¹ x.
    static void apply_block_inverse(const Level& level, const Vector& x, Vector& result) {
        detail::for_each_index(level.nb_vertices(), [&](index_t v) {
            result.template segment<Size>(std::size_t{Size} * v) =
                block_inverse_at(level, block(x, v), v);
        });
    }

    // The levels, the fine one (a copy of the caller's) renumbered last.
    void build_preconditioner() {
        levels_.assign(1, input_);
        invert_blocks(levels_.front());
        if (options_.preconditioner == LaplacianBlockPreconditioner::multigrid) coarsen();
        // A fine level solved exactly keeps the caller's order: its dense
        // inverse is in that order.
        auto& fine = levels_.front();
        order_.clear();
        if (fine.coarsest_inverse.size() > 0) return;
        auto order = breadth_first_order(fine);
        // A mesh numbered along a grid or a sweep keeps its order: reading
        // the vectors through a permutation would cost more than it saves.
        if (mean_neighbour_distance(fine, order) >= mean_neighbour_distance(fine, {}))
            return;
        order_ = std::move(order);
        fine = renumbered(std::move(fine), order_);
    }

    // The mean distance between the numbers of neighbours once vertex i is
    // numbered after its rank in `order` (its own number if empty).
    static double mean_neighbour_distance(const Level& level,
                                          const std::vector<index_t>& order) {
        std::vector<index_t> position(level.nb_vertices());
        std::iota(position.begin(), position.end(), index_t{0});
        for (index_t i = 0; i < order.size(); ++i) position[order[i]] = i;
        double sum = 0;
        for (index_t v = 0; v < level.nb_vertices(); ++v) {
            for (auto k = level.offsets[v]; k < level.offsets[v + 1]; ++k) {
                const auto a = position[v], b = position[level.neighbours[k]];
                sum += a > b ? a - b : b - a;
            }
        }
        return level.neighbours.empty()
                   ? 0.
                   : sum / static_cast<double>(level.neighbours.size());
    }

    void coarsen() {
        while (levels_.back().nb_vertices() > coarsest_size) {
            Level coarse = coarsened(levels_.back());
            // Aggregation has stalled (a graph of isolated vertices): stop here.
            if (coarse.nb_vertices() * 10 > levels_.back().nb_vertices() * 9) break;
            invert_blocks(coarse);
            levels_.push_back(std::move(coarse));
        }
        auto& coarsest = levels_.back();
        if (coarsest.nb_vertices() <= coarsest_size) {
            coarsest.coarsest_inverse = detail::pseudo_inverse(dense_matrix(coarsest));
        }
    }

    // The vertices breadth-first from vertex 0 (then from the first vertex
    // not reached): neighbours get close numbers.
    static std::vector<index_t> breadth_first_order(const Level& level) {
        const auto n = level.nb_vertices();
        std::vector<index_t> order;
        order.reserve(n);
        std::vector<char> reached(n, 0);
        for (index_t start = 0; start < n; ++start) {
            if (reached[start] != 0) continue;
            reached[start] = 1;
            order.push_back(start);
            for (auto next = order.size() - 1; next < order.size(); ++next) {
                const auto v = order[next];
                for (auto k = level.offsets[v]; k < level.offsets[v + 1]; ++k) {
                    const auto neighbour = level.neighbours[k];
                    if (reached[neighbour] != 0) continue;
                    reached[neighbour] = 1;
                    order.push_back(neighbour);
                }
            }
        }
        return order;
    }

    // The level with vertex i standing for its vertex order[i]. Each
    // neighbour list keeps its order, so that every product sums exactly as
    // on the level itself; the aggregates keep their numbers and the order
    // of their members.
    static Level renumbered(Level level, const std::vector<index_t>& order) {
        const auto n = level.nb_vertices();
        std::vector<index_t> position(n);
        for (index_t i = 0; i < n; ++i) position[order[i]] = i;
        Level result;
        result.offsets.assign(std::size_t{n} + 1, 0);
        for (index_t i = 0; i < n; ++i) {
            result.offsets[i + 1] =
                result.offsets[i] + level.offsets[order[i] + 1] - level.offsets[order[i]];
        }
        result.neighbours.resize(level.neighbours.size());
        result.weights.resize(level.weights.size());
        result.unit_weights = level.unit_weights;
        result.degrees.resize(n);
        result.term_slots.resize(n);
        detail::for_each_index(n, [&](index_t i) {
            const auto v = order[i];
            auto slot = result.offsets[i];
            for (auto k = level.offsets[v]; k < level.offsets[v + 1]; ++k, ++slot) {
                result.neighbours[slot] = position[level.neighbours[k]];
                result.weights[slot] = level.weights[k];
            }
            result.degrees[i] = level.degrees[v];
            result.term_slots[i] = level.term_slots[v];
        });
        result.terms = std::move(level.terms);
        result.inverse_blocks = std::move(level.inverse_blocks);
        auto& aggregates = result.aggregates;
        aggregates = std::move(level.aggregates);
        if (!aggregates.aggregate.empty()) {
            const auto aggregate = aggregates.aggregate, parent = aggregates.parent;
            for (index_t i = 0; i < n; ++i) {
                aggregates.aggregate[i] = aggregate[order[i]];
                aggregates.parent[i] = position[parent[order[i]]];
            }
            for (auto& member : aggregates.members) member = position[member];
        }
        return result;
    }

    static void invert_blocks(Level& level) {
        level.inverse_blocks.resize(level.terms.size());
        detail::for_each_index(level.nb_vertices(), [&](index_t v) {
            const auto slot = level.term_slots[v];
            if (slot == NO_ID) return;
            const Matrix diagonal =
                level.terms[slot] + level.degrees[v] * Matrix::Identity();
            level.inverse_blocks[slot] = detail::pseudo_inverse(diagonal);
        });
    }

    static Eigen::MatrixXd dense_matrix(const Level& level) {
        const Eigen::Index size = Eigen::Index{Size} * level.nb_vertices();
        Eigen::MatrixXd dense = Eigen::MatrixXd::Zero(size, size);
        for (index_t v = 0; v < level.nb_vertices(); ++v) {
            const auto row = Eigen::Index{Size} * v;
            dense.template block<Size, Size>(row, row) +=
                level.degrees[v] * Matrix::Identity();
            if (const auto slot = level.term_slots[v]; slot != NO_ID) {
                dense.template block<Size, Size>(row, row) += level.terms[slot];
            }
            for (auto k = level.offsets[v]; k < level.offsets[v + 1]; ++k) {
                const auto column = Eigen::Index{Size} * level.neighbours[k];
                dense.template block<Size, Size>(row, column) -=
                    level.weights[k] * Matrix::Identity();
            }
        }
        return dense;
    }

    // The coarse level is the Galerkin product with the piecewise-constant
    // prolongation, which keeps the form "graph Laplacian plus vertex blocks".
    static Level coarsened(Level& fine) {
        fine.aggregates =
            detail::aggregate_vertices(fine.offsets, fine.neighbours, fine.weights);
        return galerkin_level(fine, fine.aggregates.nb_aggregates());
    }

    static Level galerkin_level(const Level& fine, index_t nb_aggregates) {
        Level coarse;
        coarse.degrees.assign(nb_aggregates, 0.);
        coarse.term_slots.assign(nb_aggregates, NO_ID);
        coarse.offsets.assign(std::size_t{nb_aggregates} + 1, 0);
        std::vector<double> coupling(nb_aggregates, 0.);
        std::vector<index_t> met;
        for (index_t a = 0; a < nb_aggregates; ++a) {
            met.clear();
            for (auto m = fine.aggregates.member_offsets[a];
                 m < fine.aggregates.member_offsets[a + 1]; ++m) {
                const auto v = fine.aggregates.members[m];
                for (auto k = fine.offsets[v]; k < fine.offsets[v + 1]; ++k) {
                    const auto b = fine.aggregates.aggregate[fine.neighbours[k]];
                    if (b == a) continue;
                    if (coupling[b] == 0.) met.push_back(b);
                    coupling[b] += fine.weights[k];
                }
                if (const auto slot = fine.term_slots[v]; slot != NO_ID) {
                    auto& coarse_slot = coarse.term_slots[a];
                    if (coarse_slot == NO_ID) {
                        coarse_slot = static_cast<index_t>(coarse.terms.size());
                        coarse.terms.push_back(Matrix::Zero());
                    }
                    coarse.terms[coarse_slot] += fine.terms[slot];
                }
            }
            std::sort(met.begin(), met.end());
            for (const auto b : met) {
                coarse.neighbours.push_back(b);
                coarse.weights.push_back(coupling[b]);
                coarse.degrees[a] += coupling[b];
                coupling[b] = 0.;
            }
            coarse.offsets[a + 1] = coarse.neighbours.size();
        }
        return coarse;
    }

    // One V-cycle from level `index` on the residual x: symmetric (as many
    // damped Jacobi sweeps after the coarse correction as before), so that it
    // can precondition conjugate gradients. Each step is one parallel pass
    // over the vertices, in vectors allocated once per level.
    void precondition(std::size_t index, const Vector& x, Vector& result) const {
        const auto& level = levels_[index];
        result.resize(x.size());
        if (index + 1 == levels_.size() && level.coarsest_inverse.size() > 0) {
            result.noalias() = level.coarsest_inverse * x;
            return;
        }
        if (index + 1 == levels_.size()) {
            apply_block_inverse(level, x, result);
            return;
        }
        // The first sweep starts from zero.
        detail::for_each_index(level.nb_vertices(), [&](index_t v) {
            result.template segment<Size>(std::size_t{Size} * v) =
                smoothing_damping * block_inverse_at(level, block(x, v), v);
        });
        auto& work = scratch_[index].work;
        work.resize(x.size());
        detail::finish_symmetric_cycle(
            nb_sweeps, 1, [&] { smooth(level, x, result, work); },
            [&] { correct_from_coarse(index, x, result); });
    }

    // Restricts the residual of level · result = x (the sum over each
    // aggregate), solves for it on the next level and adds the prolonged,
    // scaled correction.
    void correct_from_coarse(std::size_t index, const Vector& x, Vector& result) const {
        const auto& level = levels_[index];
        const auto& aggregates = level.aggregates;
        auto& coarse = scratch_[index + 1];
        coarse.rhs.resize(std::size_t{Size} * levels_[index + 1].nb_vertices());
        detail::for_each_index(aggregates.nb_aggregates(), [&](index_t a) {
            BlockVector sum = BlockVector::Zero();
            for (auto m = aggregates.member_offsets[a];
                 m < aggregates.member_offsets[a + 1]; ++m) {
                const auto v = aggregates.members[m];
                sum += BlockVector(block(x, v) - product_at(level, result, v));
            }
            coarse.rhs.template segment<Size>(std::size_t{Size} * a) = sum;
        });
        precondition(index + 1, coarse.rhs, coarse.solution);
        detail::for_each_index(level.nb_vertices(), [&](index_t v) {
            result.template segment<Size>(std::size_t{Size} * v) +=
                coarse_scaling * block(coarse.solution, aggregates.aggregate[v]);
        });
    }

    // One damped block Jacobi sweep on level · result = x; `work` is scratch
    // and swaps with result.
    static void smooth(const Level& level, const Vector& x, Vector& result,
                       Vector& work) {
        detail::for_each_index(level.nb_vertices(), [&](index_t v) {
            const BlockVector residual = block(x, v) - product_at(level, result, v);
            work.template segment<Size>(std::size_t{Size} * v) =
                block(result, v) +
                smoothing_damping * block_inverse_at(level, residual, v);
        });
        result.swap(work);
    }

    // Per level, the vectors a cycle works in, kept between cycles so that
    // preconditioning is not slowed by allocations and page faults. Cycles
    // therefore run one at a time.
    struct Scratch {
        Vector rhs, solution, work;
    };

    LaplacianBlockSolverOptions options_;
    // The caller's graph and vertex terms, in the caller's numbering.
    Level input_;
    std::vector<Level> levels_;
    // Vertex i of the fine level is the caller's vertex order_[i]; empty
    // when it keeps the caller's numbering.
    std::vector<index_t> order_;
    mutable std::vector<Scratch> scratch_;
    Vector values_;
    Vector linear_;
};

template <index_t Size>
LaplacianBlockSolver<Size>::LaplacianBlockSolver(index_t nb_vertices, index_t nb_edges,
                                                 const EdgeVertices& edge_vertices,
                                                 LaplacianBlockSolverOptions options)
    : impl_(std::make_unique<Impl>(nb_vertices, nb_edges, edge_vertices, options)) {}
template <index_t Size>
LaplacianBlockSolver<Size>::~LaplacianBlockSolver() = default;
template <index_t Size>
LaplacianBlockSolver<Size>::LaplacianBlockSolver(LaplacianBlockSolver&&) noexcept =
    default;
template <index_t Size>
LaplacianBlockSolver<Size>& LaplacianBlockSolver<Size>::operator=(
    LaplacianBlockSolver&&) noexcept = default;

template <index_t Size>
index_t LaplacianBlockSolver<Size>::nb_vertices() const {
    return impl_->nb_vertices();
}
template <index_t Size>
void LaplacianBlockSolver<Size>::add_vertex_term(index_t vertex,
                                                 const BlockMatrix& quadratic,
                                                 const Block& linear) {
    impl_->add_vertex_term(vertex, quadratic, linear);
}
template <index_t Size>
void LaplacianBlockSolver<Size>::set_value(index_t vertex, const Block& value) {
    impl_->set_value(vertex, value);
}
template <index_t Size>
typename LaplacianBlockSolver<Size>::Block LaplacianBlockSolver<Size>::value(
    index_t vertex) const {
    return impl_->value(vertex);
}
template <index_t Size>
void LaplacianBlockSolver<Size>::solve() {
    impl_->solve();
}

// The frame field's harmonics have nine coefficients.
template class LaplacianBlockSolver<9>;

}  // namespace ostra
