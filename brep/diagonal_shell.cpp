#include "brep/diagonal_shell.h"

#include <algorithm>

#include "platform/core/geometry/corner_jacobian.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/mesh/cell_descriptor.h"

namespace ostra::internal {
namespace {

// Beyond this many tetrahedra around one edge the fans get too thin to be
// worth it.
constexpr std::size_t MAX_SHELL_SIZE = 8;

// The tetrahedra around a covered facet's diagonal f0-f2 and the ring of
// their other vertices, from f1 to f3: tetrahedron i holds f0, f2 and ring
// vertices i and i + 1.
struct Shell {
    std::vector<index_t> ring;
    std::vector<index_t> tetrahedra;
};

std::optional<Shell> walk_shell(const HybridSolid<3>& solid, const CoveredFacet& facet) {
    const auto& f = facet.vertices;
    Shell shell;
    shell.ring.push_back(f[1]);
    auto tetrahedron = facet.first_tetrahedron;
    while (shell.tetrahedra.size() < MAX_SHELL_SIZE) {
        shell.tetrahedra.push_back(tetrahedron);
        const auto vertices = solid.polyhedron_vertices(tetrahedron);
        local_index_t previous = NO_LID;
        local_index_t next = NO_LID;
        for (local_index_t v = 0; v < 4; ++v) {
            if (vertices[v] == shell.ring.back()) {
                previous = v;
            } else if (vertices[v] != f[0] && vertices[v] != f[2]) {
                next = v;
            }
        }
        if (previous == NO_LID || next == NO_LID) return std::nullopt;
        shell.ring.push_back(vertices[next]);
        if (vertices[next] == f[3]) {
            if (tetrahedron != facet.last_tetrahedron) return std::nullopt;
            return shell;
        }
        // The facet opposite the previous ring vertex holds f0, f2 and the
        // next one.
        const auto adjacent = solid.polyhedron_adjacent({tetrahedron, previous});
        if (!adjacent || solid.polyhedron_type(*adjacent) != CellType::tetrahedron) {
            return std::nullopt;
        }
        tetrahedron = *adjacent;
    }
    return std::nullopt;
}

bool is_positive(const HybridSolid<3>& solid, const std::array<index_t, 4>& tetrahedron) {
    return orient3d(solid.point(tetrahedron[0]), solid.point(tetrahedron[1]),
                    solid.point(tetrahedron[2]),
                    solid.point(tetrahedron[3])) == Sign::positive;
}

// The smallest scaled Jacobian of the pyramid's base corners; none when one
// of them is not positively oriented.
std::optional<double> pyramid_quality(const HybridSolid<3>& solid,
                                      const std::array<index_t, 5>& pyramid) {
    double smallest = 1;
    for (const auto& corner : PYRAMID_CORNER_TETRAHEDRA) {
        const std::array<index_t, 4> vertices{pyramid[corner[0]], pyramid[corner[1]],
                                              pyramid[corner[2]], pyramid[corner[3]]};
        if (!is_positive(solid, vertices)) return std::nullopt;
        smallest = std::min(
            smallest,
            scaled_corner_jacobian(solid.point(vertices[0]), solid.point(vertices[1]),
                                   solid.point(vertices[2]), solid.point(vertices[3])));
    }
    return smallest;
}

// The pyramid with its apex on ring vertex `apex`, the ring triangles on
// either side of it fanned from the ring's ends, and each fan triangle
// joined to both diagonal ends.
std::optional<ShellRetiling> retile_around(const HybridSolid<3>& solid,
                                           const CoveredFacet& facet, const Shell& shell,
                                           std::size_t apex) {
    const auto& f = facet.vertices;
    const auto& ring = shell.ring;
    ShellRetiling retiling;
    retiling.pyramid = {f[0], f[3], f[2], f[1], ring[apex]};
    const auto quality = pyramid_quality(solid, retiling.pyramid);
    if (!quality) return std::nullopt;
    retiling.pyramid_quality = *quality;
    const auto fan = [&](index_t pivot, std::size_t begin, std::size_t end) {
        for (auto i = begin; i < end; ++i) {
            retiling.tetrahedra.push_back({f[0], pivot, ring[i], ring[i + 1]});
            retiling.tetrahedra.push_back({f[2], pivot, ring[i + 1], ring[i]});
        }
    };
    fan(ring.front(), 1, apex);
    fan(ring.back(), apex, ring.size() - 2);
    for (const auto& tetrahedron : retiling.tetrahedra) {
        if (!is_positive(solid, tetrahedron)) return std::nullopt;
    }
    retiling.removed_tetrahedra = shell.tetrahedra;
    return retiling;
}

}  // namespace

std::optional<ShellRetiling> retile_diagonal_shell(const HybridSolid<3>& solid,
                                                   const CoveredFacet& facet) {
    const auto shell = walk_shell(solid, facet);
    if (!shell) return std::nullopt;
    std::optional<ShellRetiling> best;
    for (std::size_t apex = 1; apex + 1 < shell->ring.size(); ++apex) {
        auto retiling = retile_around(solid, facet, *shell, apex);
        if (retiling && (!best || retiling->pyramid_quality > best->pyramid_quality)) {
            best = std::move(retiling);
        }
    }
    return best;
}

}  // namespace ostra::internal
