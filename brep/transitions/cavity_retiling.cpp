#include "brep/transitions/cavity_retiling.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "brep/transitions/new_block_vertices.h"
#include "brep/transitions/replacement_orthogonality.h"
#include "brep/transitions/tetrahedra_replacement.h"
#include "brep/transitions/tetrahedron_cavity.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/mesh/cell_descriptor.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/remeshing/element_quality.h"

namespace ostra::internal {
namespace {

// Larger balls spread one sliver's repair over cells that were fine.
constexpr std::size_t MAX_CAVITY_SIZE = 24;
constexpr int NB_PASSES = 1;
// The height of a regular tetrahedron over its facet, per edge length.
const double REGULAR_TETRAHEDRON_HEIGHT = std::sqrt(2. / 3.);
// The apex's compass steps, per its mean distance to the ball's vertices.
constexpr std::array<double, 3> COMPASS_STEPS{0.1, 0.03, 0.01};

// A retiling found for a poor tetrahedron, its apex at `apex`.
struct CavityFilling {
    std::vector<index_t> removed;
    std::vector<std::array<index_t, 4>> tetrahedra;
    index_t apex;
    Point<3> position;
    double rating;
};

class CavityRetiling {
public:
    CavityRetiling(const BRep& model, const Block3D& block, HybridSolid<3>& solid,
                   HybridSolidBuilder<3>& builder, const CavityRetilingOptions& options)
        : flips_(model, block),
          kept_(block_features(model, block, flips_)),
          solid_(solid),
          builder_(builder),
          options_(options) {}

    void apply() {
        visit_tetrahedra(solid_, builder_, NB_PASSES,
                         [this](index_t tetrahedron, std::vector<bool>& to_delete) {
                             const std::array<index_t, 1> alone{tetrahedron};
                             const auto current = rating(alone, tetrahedra_of(alone),
                                                         std::nullopt);
                             if (current >= 1) return;
                             if (const auto filling = best_filling(tetrahedron))
                                 retile(*filling, to_delete);
                         });
    }

private:
    std::vector<std::array<index_t, 4>> tetrahedra_of(
        absl::Span<const index_t> tetrahedra) const {
        std::vector<std::array<index_t, 4>> result;
        for (const auto t : tetrahedra) {
            const auto v = solid_.polyhedron_vertices(t);
            result.push_back({v[0], v[1], v[2], v[3]});
        }
        return result;
    }

    // The rating of `tetrahedra` standing in the place of `old_tetrahedra`,
    // with `apex` (vertex and position), if any, where the filling puts it:
    // 1 at the options' bounds, higher above them.
    double rating(absl::Span<const index_t> old_tetrahedra,
                  absl::Span<const std::array<index_t, 4>> tetrahedra,
                  const std::optional<std::pair<index_t, Point<3>>>& apex) const {
        const auto point = [&](index_t vertex) -> const Point<3>& {
            return apex && vertex == apex->first ? apex->second : solid_.point(vertex);
        };
        double worst = 1;
        for (const auto& t : tetrahedra) {
            worst = std::min(worst, tetrahedron_quality(OwnerTetrahedron{
                                        point(t[0]), point(t[1]), point(t[2]),
                                        point(t[3])}));
        }
        const auto leaning = most_leaning_facet(solid_, old_tetrahedra, tetrahedra, point);
        return std::min(worst / options_.max_quality,
                        (90 - leaning) / (90 - options_.max_non_orthogonality));
    }

    // Where a new vertex may stand: the mean of the tetrahedron's and its
    // neighbouring tetrahedra's vertices, the tetrahedron's centre, and in
    // front of each of its facets at the height of a regular tetrahedron
    // (a sliver's facet against a cell that stays must be seen from inside).
    absl::InlinedVector<Point<3>, 6> apexes(index_t tetrahedron) const {
        absl::InlinedVector<index_t, 8> around;
        const auto add = [&around](index_t cell_vertex) {
            if (std::find(around.begin(), around.end(), cell_vertex) == around.end())
                around.push_back(cell_vertex);
        };
        for (const auto v : solid_.polyhedron_vertices(tetrahedron)) add(v);
        const auto own = mean_point(around);
        for (local_index_t f = 0; f < 4; ++f) {
            const auto other = solid_.polyhedron_adjacent({tetrahedron, f});
            if (!other || solid_.polyhedron_type(*other) != CellType::tetrahedron) continue;
            for (const auto v : solid_.polyhedron_vertices(*other)) add(v);
        }
        absl::InlinedVector<Point<3>, 6> result{mean_point(around), own};
        const auto v = solid_.polyhedron_vertices(tetrahedron);
        for (local_index_t f = 0; f < 4; ++f) {
            const auto& facet = TETRAHEDRON_DESCRIPTOR.facet_vertices[f];
            const auto& a = solid_.point(v[facet[0]]);
            const auto& b = solid_.point(v[facet[1]]);
            const auto& c = solid_.point(v[facet[2]]);
            auto inward = Vector<3>{a, b}.cross(Vector<3>{a, c}).unit();
            if (!inward) continue;
            // Facet f is opposite vertex f.
            if (inward->dot(Vector<3>{a, solid_.point(v[f])}) < 0) *inward = *inward * -1.;
            const auto edge = (Vector<3>{a, b}.length() + Vector<3>{b, c}.length() +
                               Vector<3>{c, a}.length()) /
                              3;
            result.push_back((a + b + c) * (1. / 3) +
                             *inward * (REGULAR_TETRAHEDRON_HEIGHT * edge));
        }
        return result;
    }

    Point<3> mean_point(absl::Span<const index_t> vertices) const {
        Point<3> sum;
        for (const auto v : vertices) sum += solid_.point(v);
        return sum * (1. / static_cast<double>(vertices.size()));
    }

    std::optional<CavityFilling> best_filling(index_t tetrahedron) const {
        std::optional<CavityFilling> best;
        const std::array<index_t, 1> start{tetrahedron};
        for (const auto& position : apexes(tetrahedron)) {
            TetrahedronCavity cavity{solid_, kept_, position,
                                     [](const PolyhedronFacet&) { return false; },
                                     MAX_CAVITY_SIZE};
            if (!cavity.grow(start)) continue;
            const auto filling = cavity.filling();
            if (!filling) continue;
            CavityFilling candidate{filling->removed_tetrahedra, {}, filling->apex,
                                    position, 0};
            for (const auto& facet : filling->boundary)
                candidate.tetrahedra.push_back(cavity.cone(facet, filling->apex));
            const auto before =
                rating(candidate.removed, tetrahedra_of(candidate.removed), std::nullopt);
            candidate.rating = rating(candidate.removed, candidate.tetrahedra,
                                      std::pair{filling->apex, position});
            settle(candidate);
            if (candidate.rating <= before || (best && candidate.rating <= best->rating))
                continue;
            best = std::move(candidate);
        }
        return best;
    }

    // Moves the filling's apex, its ball kept, by compass steps of shrinking
    // length while its rating rises: the first points only guess where the
    // ball's outer triangles are best seen from.
    void settle(CavityFilling& filling) const {
        double scale = 0;
        for (const auto& t : filling.tetrahedra) {
            for (const auto v : t) {
                if (v != filling.apex) scale += Vector<3>{filling.position, solid_.point(v)}.length();
            }
        }
        scale /= static_cast<double>(3 * filling.tetrahedra.size());
        for (const auto fraction : COMPASS_STEPS) {
            for (bool moved = true; moved;) {
                moved = false;
                for (local_index_t axis = 0; axis < 3; ++axis) {
                    for (const auto sign : {1., -1.}) {
                        Vector<3> step;
                        step.set_value(axis, sign * fraction * scale);
                        const auto position = filling.position + step;
                        const auto moved_rating = rating(
                            filling.removed, filling.tetrahedra, std::pair{filling.apex, position});
                        if (moved_rating <= filling.rating ||
                            !is_positive(filling.tetrahedra, filling.apex, position))
                            continue;
                        filling.position = position;
                        filling.rating = moved_rating;
                        moved = true;
                    }
                }
            }
        }
    }

    bool is_positive(absl::Span<const std::array<index_t, 4>> tetrahedra, index_t apex,
                     const Point<3>& position) const {
        const auto point = [&](index_t vertex) -> const Point<3>& {
            return vertex == apex ? position : solid_.point(vertex);
        };
        return std::all_of(tetrahedra.begin(), tetrahedra.end(), [&](const auto& t) {
            return orient3d(point(t[0]), point(t[1]), point(t[2]), point(t[3])) ==
                   Sign::positive;
        });
    }

    void retile(const CavityFilling& filling, std::vector<bool>& to_delete) {
        auto apex = filling.apex;
        if (apex == NEW_APEX) {
            apex = builder_.create_point(filling.position);
        } else {
            builder_.set_point(apex, filling.position);
        }
        detail::TetrahedraReplacement replacement{filling.removed, {}};
        for (auto t : filling.tetrahedra) {
            std::replace(t.begin(), t.end(), NEW_APEX, apex);
            replacement.new_tetrahedra.push_back(t);
        }
        replace_tetrahedra(builder_, replacement, to_delete);
    }

    detail::BlockFlips flips_;
    KeptFeatures kept_;
    HybridSolid<3>& solid_;
    HybridSolidBuilder<3>& builder_;
    const CavityRetilingOptions& options_;
};

}  // namespace

void retile_poor_cavities(const BRep& model, BRepBuilder& builder,
                          const CavityRetilingOptions& options) {
    for (const auto& block : model.blocks()) {
        auto& solid = dynamic_cast<HybridSolid<3>&>(
            builder.modifiable_block(block.id()).modifiable_mesh());
        const auto nb_vertices = solid.nb_vertices();
        {
            auto mesh_builder = HybridSolidBuilder<3>::create(solid);
            CavityRetiling{model, block, solid, *mesh_builder, options}.apply();
        }
        bind_new_block_vertices(builder, block, nb_vertices);
    }
}

}  // namespace ostra::internal
