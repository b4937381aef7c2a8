#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/basic/common.h"
#include "platform/core/basic/export.h"

namespace ostra {

enum class LaplacianBlockPreconditioner : std::uint8_t {
    // The inverse of each vertex's diagonal block.
    block_jacobi,
    // A V-cycle over vertex aggregates (each coarse vertex the sum of a fine
    // vertex and its neighbours), smoothed by damped block Jacobi.
    multigrid,
};

struct LaplacianBlockSolverOptions {
    LaplacianBlockPreconditioner preconditioner{LaplacianBlockPreconditioner::multigrid};
    // Conjugate gradients stop when the residual, relative to the one of the
    // starting values, falls below this.
    double tolerance{1e-6};
    // 0: twice the number of variables, at least 1000.
    index_t max_iterations{0};
};

// Minimises, over one vector x(v) of `Size` values per vertex,
//   sum over edges (a, b) of |x(b) - x(a)|^2
//   + sum over vertex terms of x(v)ᵀ Q x(v) - 2 gᵀ x(v)
// with Q symmetric positive semi-definite: the same graph Laplacian for every
// component, coupled only through the vertex terms. Its matrix is stored once
// for all components (neighbour lists plus one Size×Size block per vertex
// with terms), never as a Size-fold system.
//
// Conjugate gradients start from the values given with set_value (0 when
// none); a vertex in no edge and no term keeps its value. Results do not
// depend on the number of threads. The products and the multigrid cycle
// work in a breadth-first order of the vertices when it puts neighbours
// closer than the caller's numbering (a mesh numbered at random), which
// leaves the results unchanged.
template <index_t Size>
class OPENOSTRA_API LaplacianBlockSolver {
public:
    using Block = std::array<double, Size>;
    // Row-major.
    using BlockMatrix = std::array<double, Size * Size>;
    using EdgeVertices = std::function<std::array<index_t, 2>(index_t edge)>;

    // Throws OpenOstraException for an edge vertex out of range.
    LaplacianBlockSolver(index_t nb_vertices, index_t nb_edges,
                         const EdgeVertices& edge_vertices,
                         LaplacianBlockSolverOptions options = {});
    ~LaplacianBlockSolver();
    LaplacianBlockSolver(LaplacianBlockSolver&&) noexcept;
    LaplacianBlockSolver& operator=(LaplacianBlockSolver&&) noexcept;

    index_t nb_vertices() const;

    // Terms on one vertex add up. Throws OpenOstraException for a vertex out
    // of range.
    void add_vertex_term(index_t vertex, const BlockMatrix& quadratic,
                         const Block& linear);

    // Safe to call from several threads at once on distinct vertices.
    void set_value(index_t vertex, const Block& value);
    Block value(index_t vertex) const;

    // Throws OpenOstraException if the iteration produces non-finite values.
    void solve();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

extern template class LaplacianBlockSolver<9>;

}  // namespace ostra
