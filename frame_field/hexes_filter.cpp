/*
 * Filters the hexahedra of a HexSet. HexesFilter welds close corners by merging the mesh with a
 * tolerance taken from the frame field, marks unwanted polyhedra in to_delete_, and then finish
 * deletes them, rebuilds adjacencies and remaps each kept hexahedron's blocks through the merger's
 * origins. run_full removes duplicates, collapsed hexes, badly shaped hexes and crossing
 * hexahedra, in that order. run_protected removes only collapsed hexes and the crossings between a
 * protected and an unprotected hexahedron, always dropping the unprotected one. Crossings are
 * found by pairing facet bounding boxes in an AABB tree and then testing the facet polygons.
 */
#include "frame_field/hexes_filter.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <tuple>

#include "platform/core/basic/logger.h"
#include "platform/core/basic/parallel.h"
#include "platform/core/geometry/aabb_tree.h"
#include "platform/core/geometry/corner_jacobian.h"
#include "platform/core/geometry/nn_search.h"
#include "platform/core/mesh/cell_descriptor.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/core/mesh/solid_mesh_merger.h"
#include "platform/core/mesh/solid_polygons_intersection_detection.h"

namespace ostra::detail {
namespace {

// Face angles whose cosine exceeds this in magnitude make a hexahedron bad:
// only angles within [53.13°, 126.87°] are kept.
constexpr double bad_angle_cosine = 0.6;

// Runs corner(next, previous), the two edges leaving a face corner, around every face
// corner of the hexahedron until it returns true.
template <typename Corner>
bool any_face_corner(const SolidMesh<3>& mesh, index_t hexahedron, const Corner& corner) {
    // For a face [a, b, c, d], the corner at b gets next b→c and previous b→a. The modular indices
    // wrap, so the corner at a uses d as previous.
    for (const auto& facet : mesh.polyhedron_facets_vertices(hexahedron)) {
        const auto size = facet.size();
        for (std::size_t k = 0; k < size; ++k) {
            const auto& origin = mesh.point(facet[k]);
            if (corner(Vector<3>{origin, mesh.point(facet[(k + 1) % size])},
                       Vector<3>{origin, mesh.point(facet[(k + size - 1) % size])})) {
                return true;
            }
        }
    }
    return false;
}

// A welded corner leaves a zero-length edge: the face is degenerate.
bool is_degenerate_corner(const Vector<3>& next, const Vector<3>& previous) {
    // Written as !(length > ε), so a NaN length also counts as degenerate.
    return !(next.length() > GLOBAL_EPSILON) || !(previous.length() > GLOBAL_EPSILON);
}

bool has_degenerate_face(const SolidMesh<3>& mesh, index_t hexahedron) {
    return any_face_corner(mesh, hexahedron,
                           [](const Vector<3>& next, const Vector<3>& previous) {
                               return is_degenerate_corner(next, previous);
                           });
}

// facets, on_border and the tree's boxes share one index: element i of the tree is facets[i], with
// border status on_border[i].
struct FacetTree {
    std::vector<PolyhedronFacet> facets;
    std::vector<bool> on_border;
    AABBTree<3> tree;
    // Only pairs with a border facet are tested: two hexahedra that overlap
    // cross at least one border facet, and the pairs of welded inner facets
    // are by far the most.
    bool needs_a_border_facet{false};

    bool tested(index_t first, index_t second) const {
        return !needs_a_border_facet || on_border[first] || on_border[second];
    }
};

class HexesFilter {
public:
    // tolerance_ is the frame at index 0 rescaled by weld_share. It serves both as the weld
    // tolerance and as the colocation tolerance for duplicates.
    HexesFilter(const FrameField& field, HexSet& set, const HexesFilterOptions& options)
        : options_(options),
          set_(set),
          tolerance_(field.frame(0).rescale(options.weld_share)),
          merger_({std::cref<SolidMesh<3>>(*set.hexes)}) {
        // The adjacencies are cleared on set.hexes itself, so the input is altered before merging.
        unset_adjacencies(*set.hexes);
        merged_ = merger_.merge(tolerance_);
        builder_ = HybridSolidBuilder<3>::create(*merged_);
        to_delete_.assign(merged_->nb_polyhedra(), false);
        // The corner links are dropped while polyhedra are marked; finish rebuilds them for the
        // compacted mesh.
        for (index_t v = 0; v < merged_->nb_vertices(); ++v) {
            builder_->disassociate_polyhedron_vertex_to_vertex(v);
        }
    }

    void run_full() {
        // Intersections run last: facet_tree treats a facet beside a deleted hexahedron as border,
        // so the earlier removals must already be marked.
        remove_duplicates();
        remove_collapsed_hexes();
        remove_bad_hexes();
        remove_intersections(
            options_.check_all_facets ? border_crossing_tree() : border_facet_tree(),
            std::nullopt);
        finish();
    }

    void run_protected(const std::vector<index_t>& protected_hexes) {
        std::vector<bool> is_protected(merged_->nb_polyhedra(), false);
        // at() throws std::out_of_range for an index of no merged polyhedron.
        for (const auto hexahedron : protected_hexes) is_protected.at(hexahedron) = true;
        remove_collapsed_hexes();
        remove_intersections(all_facet_tree(), is_protected);
        finish();
    }

private:
    static void unset_adjacencies(HybridSolid<3>& hexes) {
        auto builder = HybridSolidBuilder<3>::create(hexes);
        for (index_t p = 0; p < hexes.nb_polyhedra(); ++p) {
            for (local_index_t f = 0; f < hexes.nb_polyhedron_facets(p); ++f) {
                if (hexes.polyhedron_adjacent({p, f}))
                    builder->unset_polyhedron_adjacent({p, f});
            }
        }
    }

    void remove_duplicates() {
        std::vector<Point<3>> barycenters;
        barycenters.reserve(merged_->nb_polyhedra());
        for (index_t p = 0; p < merged_->nb_polyhedra(); ++p) {
            barycenters.push_back(merged_->polyhedron_barycenter(p));
        }
        const auto mapping = NNSearch<3>{std::move(barycenters)}
                                 .colocated_index_mapping(tolerance_)
                                 .colocated_mapping;
        index_t count = 0;
        for (index_t p = 0; p < mapping.size(); ++p) {
            // A barycenter is new when its mapped index equals p minus the duplicates seen before
            // it. For example, mapping {0, 1, 0, 2} marks only index 2, since p = 3 then expects 3
            // − 1 = 2.
            if (mapping[p] != p - count) {
                to_delete_[p] = true;
                ++count;
            }
        }
        Logger::trace("[HexesFilter] Removed ", count, " duplicates");
    }

    // The welding may join two corners of one hexahedron (at a coarse size,
    // or across a distorted chart): what is left is no hexahedron.
    void remove_collapsed_hexes() {
        index_t count = 0;
        for (index_t p = 0; p < merged_->nb_polyhedra(); ++p) {
            if (to_delete_[p]) continue;
            const auto corners = merged_->polyhedron_vertices(p);
            absl::InlinedVector<index_t, 8> vertices{corners.begin(), corners.end()};
            // Sorting puts a repeated corner side by side, so adjacent_find detects it; for
            // example, corners {9, 4, 4, …} sort to {4, 4, 9, …}.
            std::sort(vertices.begin(), vertices.end());
            if (std::adjacent_find(vertices.begin(), vertices.end()) == vertices.end())
                continue;
            to_delete_[p] = true;
            ++count;
        }
        Logger::trace("[HexesFilter] Removed ", count, " collapsed hexes");
    }

    void remove_bad_hexes() {
        index_t count = 0;
        for (index_t p = 0; p < merged_->nb_polyhedra(); ++p) {
            if (!to_delete_[p] && is_bad(p)) {
                to_delete_[p] = true;
                ++count;
            }
        }
        Logger::trace("[HexesFilter] Removed ", count, " bad hexes");
    }

    bool is_bad(index_t hexahedron) const {
        // A non-positive min_scaled_jacobian selects the face-angle test. Otherwise degenerate
        // faces are rejected first, and then the smallest corner Jacobian is compared with the
        // threshold.
        if (options_.min_scaled_jacobian <= 0.) return is_bad_hex(*merged_, hexahedron);
        return has_degenerate_face(*merged_, hexahedron) ||
               hex_scaled_jacobian(*merged_, hexahedron) < options_.min_scaled_jacobian;
    }

    // Facets (p, f) of kept polyhedra: only border ones (without a kept
    // neighbour) or all, with a tree over their boxes.
    FacetTree facet_tree(bool only_border) {
        // Adjacencies are computed on merged_ here, so polyhedron_adjacent below sees the welded
        // mesh's neighbours.
        HybridSolidBuilder<3>::create(*merged_)->compute_polyhedron_adjacencies();
        FacetTree result;
        std::vector<BoundingBox<3>> boxes;
        for (index_t p = 0; p < merged_->nb_polyhedra(); ++p) {
            if (to_delete_[p]) continue;
            for (local_index_t f = 0; f < merged_->nb_polyhedron_facets(p); ++f) {
                const auto adjacent = merged_->polyhedron_adjacent({p, f});
                // A facet is on the border when it has no neighbour or its neighbour is already
                // marked for deletion.
                const bool on_border = !adjacent || to_delete_[*adjacent];
                if (only_border && !on_border) continue;
                result.facets.push_back({p, f});
                result.on_border.push_back(on_border);
                BoundingBox<3> box;
                for (const auto v : merged_->polyhedron_facet_vertices({p, f})) {
                    box.add_point(merged_->point(v));
                }
                boxes.push_back(box);
            }
        }
        result.tree = AABBTree<3>{boxes};
        return result;
    }

    FacetTree border_facet_tree() { return facet_tree(true); }

    FacetTree all_facet_tree() { return facet_tree(false); }

    // All facets, pairs tested when one of them is a border facet.
    FacetTree border_crossing_tree() {
        auto result = facet_tree(false);
        result.needs_a_border_facet = true;
        return result;
    }

    // The crossing pairs of hexahedra, each once, smaller index first. The
    // boxes are paired first and the facets tested in parallel: the tests
    // are most of the work, and sorting the pairs makes their order that of
    // any number of threads.
    std::vector<std::pair<index_t, index_t>> crossing_pairs(
        const FacetTree& facets) const {
        std::vector<std::pair<index_t, index_t>> candidates;
        facets.tree.compute_self_element_bbox_intersections(
            [&](index_t first, index_t second) {
                // Facets of the same hexahedron touch along their edges, so those pairs are
                // skipped.
                if (facets.facets[first].polyhedron != facets.facets[second].polyhedron &&
                    facets.tested(first, second)) {
                    candidates.emplace_back(first, second);
                }
            });
        // The flags are char rather than vector<bool>, so threads writing neighbouring slots never
        // share a packed word.
        std::vector<char> crossing(candidates.size(), 0);
        ostra::parallel_for(
            tbb::blocked_range<std::size_t>(0, candidates.size()),
            [&](const tbb::blocked_range<std::size_t>& range) {
                for (auto c = range.begin(); c != range.end(); ++c) {
                    crossing[c] = polygons_intersection_detection(
                        *merged_,
                        merged_->polyhedron_facet_vertices(facets.facets[candidates[c].first]),
                        merged_->polyhedron_facet_vertices(
                            facets.facets[candidates[c].second]));
                }
            });
        std::vector<std::pair<index_t, index_t>> pairs;
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            if (!crossing[c]) continue;
            const auto p1 = facets.facets[candidates[c].first].polyhedron;
            const auto p2 = facets.facets[candidates[c].second].polyhedron;
            // Several facet pairs can cross between the same two hexahedra; ordering each pair
            // here lets the sort and unique below keep one copy.
            pairs.emplace_back(std::min(p1, p2), std::max(p1, p2));
        }
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        return pairs;
    }

    // The kept hexahedra sharing three corners or more but no facet, each
    // pair once, smaller index first.
    std::vector<std::pair<index_t, index_t>> folded_pairs() const {
        // around[v] lists the kept hexahedra at corner v in increasing index order.
        std::vector<std::vector<index_t>> around(merged_->nb_vertices());
        for (index_t p = 0; p < merged_->nb_polyhedra(); ++p) {
            if (to_delete_[p]) continue;
            for (const auto v : merged_->polyhedron_vertices(p)) around[v].push_back(p);
        }
        std::vector<std::pair<index_t, index_t>> pairs;
        for (index_t p = 0; p < merged_->nb_polyhedra(); ++p) {
            if (to_delete_[p]) continue;
            // Later hexahedra sharing a corner with p, and how many.
            absl::InlinedVector<std::pair<index_t, index_t>, 32> shared;
            for (const auto v : merged_->polyhedron_vertices(p)) {
                for (const auto q : around[v]) {
                    // Only later hexahedra are counted, which skips p itself and reports each pair
                    // once, from its smaller index.
                    if (q <= p) continue;
                    const auto found =
                        std::find_if(shared.begin(), shared.end(),
                                     [q](const auto& entry) { return entry.first == q; });
                    if (found == shared.end()) {
                        shared.emplace_back(q, 1);
                    } else {
                        ++found->second;
                    }
                }
            }
            for (const auto& [q, nb_shared] : shared) {
                if (nb_shared >= 3 && !share_a_facet(p, q)) pairs.emplace_back(p, q);
            }
        }
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }

    // A facet of first is shared when every one of its vertices is also a corner of second.
    bool share_a_facet(index_t first, index_t second) const {
        const auto others = merged_->polyhedron_vertices(second);
        for (local_index_t f = 0; f < merged_->nb_polyhedron_facets(first); ++f) {
            const auto facet = merged_->polyhedron_facet_vertices({first, f});
            if (std::all_of(facet.begin(), facet.end(), [&](index_t v) {
                    return std::find(others.begin(), others.end(), v) != others.end();
                })) {
                return true;
            }
        }
        return false;
    }

    // Removes, while crossings remain, the hexahedron crossing the most kept
    // ones (ties: the one with fewer kept face neighbours, then the later).
    void remove_crossings_by_count(const FacetTree& facets) {
        // Count-based settling runs only when no hexahedra are protected; see
        // remove_intersections.
        auto pairs = crossing_pairs(facets);
        if (options_.settle_folded_pairs) {
            const auto folded = folded_pairs();
            Logger::trace("[HexesFilter] ", folded.size(), " folded pairs");
            pairs.insert(pairs.end(), folded.begin(), folded.end());
            std::sort(pairs.begin(), pairs.end());
            pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        }
        std::vector<std::vector<index_t>> crossing(merged_->nb_polyhedra());
        for (const auto& [a, b] : pairs) {
            crossing[a].push_back(b);
            crossing[b].push_back(a);
        }
        // Ordered worst first: most crossings, fewest neighbours, latest.
        using Rank = std::tuple<std::int64_t, index_t, std::int64_t>;
        std::vector<index_t> nb_crossings(crossing.size(), 0);
        std::vector<Rank> ranks(crossing.size());
        std::set<Rank> queue;
        const auto rank = [&](index_t p) {
            ranks[p] = {-std::int64_t{nb_crossings[p]}, nb_neighbours(p),
                        -std::int64_t{p}};
            queue.insert(ranks[p]);
        };
        for (index_t p = 0; p < crossing.size(); ++p) {
            nb_crossings[p] = static_cast<index_t>(crossing[p].size());
            if (nb_crossings[p] > 0) rank(p);
        }
        index_t count = 0;
        while (!queue.empty()) {
            // The hexahedron's index is recovered from the negated third component.
            const auto worst = static_cast<index_t>(-std::get<2>(*queue.begin()));
            queue.erase(queue.begin());
            to_delete_[worst] = true;
            ++count;
            // Those it crossed cross one fewer; its face neighbours lose one.
            std::vector<index_t> changed;
            for (const auto other : crossing[worst]) {
                // A partner already deleted is skipped, because its crossing count no longer
                // matters.
                if (to_delete_[other]) continue;
                --nb_crossings[other];
                changed.push_back(other);
            }
            for (local_index_t f = 0; f < merged_->nb_polyhedron_facets(worst); ++f) {
                const auto adjacent = merged_->polyhedron_adjacent({worst, f});
                if (adjacent && !to_delete_[*adjacent]) changed.push_back(*adjacent);
            }
            for (const auto p : changed) {
                // erase returns 0 for a hexahedron that is not queued (no crossings left, or never
                // ranked), and it is left out. Others are re-ranked with their new counts and
                // neighbour numbers, or dropped once their count reaches 0.
                if (queue.erase(ranks[p]) == 0) continue;
                if (nb_crossings[p] > 0) rank(p);
            }
        }
        Logger::trace("[HexesFilter] Removed ", count, " intersections");
    }

    void remove_intersections(const FacetTree& facets,
                              const std::optional<std::vector<bool>>& is_protected) {
        // Count-based settling is chosen only without protection; with protection, every crossing
        // is settled pair by pair through loser.
        if (!is_protected && options_.settle_crossings_by_count) {
            remove_crossings_by_count(facets);
            return;
        }
        std::atomic<index_t> count{0};
        // Span::at throws std::out_of_range on an index beyond the facet list instead of reading
        // past it.
        const absl::Span<const PolyhedronFacet> list{facets.facets};
        const auto log = [&count] {
            Logger::trace("[HexesFilter] Removed ", count.load(), " intersections");
        };
        // On an exception, the count removed so far is logged before the exception is rethrown.
        try {
            facets.tree.compute_self_element_bbox_intersections(
                [&](index_t first, index_t second) {
                    const auto& facet1 = list.at(first);
                    const auto& facet2 = list.at(second);
                    const auto p1 = facet1.polyhedron, p2 = facet2.polyhedron;
                    // Pairs with the same protection status, both protected or both unprotected,
                    // are left alone.
                    if (is_protected && (*is_protected)[p1] == (*is_protected)[p2])
                        return;
                    if (!facets.tested(first, second)) return;
                    // With settle_each_crossing_once, a crossing involving a hexahedron already
                    // marked is taken as settled. Without it, such a crossing can still mark the
                    // other side.
                    if (options_.settle_each_crossing_once &&
                        (to_delete_[p1] || to_delete_[p2])) {
                        return;
                    }
                    if (!polygons_intersection_detection(
                            *merged_, merged_->polyhedron_facet_vertices(facet1),
                            merged_->polyhedron_facet_vertices(facet2))) {
                        return;
                    }
                    to_delete_[loser(p1, p2, is_protected)] = true;
                    ++count;
                });
        } catch (...) {
            log();
            throw;
        }
        log();
    }

    // Which of two crossing hexahedra goes: the unprotected one; otherwise the
    // second, unless settling each crossing once and the first has fewer kept
    // face neighbours (a misfit beside the lattice rather than part of it).
    index_t loser(index_t first, index_t second,
                  const std::optional<std::vector<bool>>& is_protected) const {
        // For example, without protection, with first having 2 kept neighbours and second having
        // 5, first goes when settling each crossing once; otherwise second goes.
        if (is_protected) return (*is_protected)[second] ? first : second;
        if (options_.settle_each_crossing_once &&
            nb_neighbours(second) > nb_neighbours(first)) {
            return first;
        }
        return second;
    }

    index_t nb_neighbours(index_t polyhedron) const {
        index_t count = 0;
        for (local_index_t f = 0; f < merged_->nb_polyhedron_facets(polyhedron); ++f) {
            const auto adjacent = merged_->polyhedron_adjacent({polyhedron, f});
            if (adjacent && !to_delete_[*adjacent]) ++count;
        }
        return count;
    }

    void finish() {
        // old_to_new maps pre-deletion indices to the compacted ones; after this call, merged_'s
        // polyhedra are numbered anew.
        const auto old_to_new = builder_->delete_polyhedra(to_delete_);
        // The corner links are rebuilt for every polyhedron that remains, using the new numbering.
        for (index_t p = 0; p < merged_->nb_polyhedra(); ++p) {
            for (local_index_t j = 0; j < merged_->nb_polyhedron_vertices(p); ++j) {
                builder_->associate_polyhedron_vertex_to_vertex(
                    {p, j}, merged_->polyhedron_vertex({p, j}));
            }
        }
        builder_->delete_isolated_vertices();
        GenericMapping<index_t, uuid> blocks;
        for (index_t i = 0; i < old_to_new.size(); ++i) {
            if (to_delete_[i]) continue;
            // Blocks come from the first input hexahedron the merged one was made from; its index
            // refers to set_.hexes, the merger's only input.
            const auto origin = merger_.polyhedron_origins(i).front().polyhedron;
            for (const auto& block : set_.hex_blocks.in_to_out(origin)) {
                blocks.map(old_to_new[i], block);
            }
        }
        // The builder is released before merged_ is moved into the set.
        builder_.reset();
        set_.hexes = std::move(merged_);
        HybridSolidBuilder<3>::create(*set_.hexes)->compute_polyhedron_adjacencies();
        set_.hex_blocks = std::move(blocks);
    }

    HexesFilterOptions options_;
    HexSet& set_;
    Frame<3> tolerance_;
    SolidMeshMerger<3> merger_;
    std::unique_ptr<HybridSolid<3>> merged_;
    std::unique_ptr<HybridSolidBuilder<3>> builder_;
    std::vector<bool> to_delete_;
};

}  // namespace

// A face angle of 90° has cosine 0 and passes; 45° has cosine ≈ 0.707 > 0.6 and fails. The
// degenerate test comes first, so no zero length is divided by.
bool is_bad_hex(const SolidMesh<3>& mesh, index_t hexahedron) {
    return any_face_corner(
        mesh, hexahedron, [](const Vector<3>& next, const Vector<3>& previous) {
            return is_degenerate_corner(next, previous) ||
                   std::fabs((next / next.length()).dot(previous / previous.length())) >
                       bad_angle_cosine;
        });
}

double hex_scaled_jacobian(const SolidMesh<3>& mesh, index_t hexahedron) {
    const auto vertices = mesh.polyhedron_vertices(hexahedron);
    // Starting at 1 caps the result at 1; the minimum is taken over every corner tetrahedron.
    double smallest = 1.;
    for (const auto& corner : HEXAHEDRON_CORNER_TETRAHEDRA) {
        smallest =
            std::min(smallest, scaled_corner_jacobian(mesh.point(vertices[corner[0]]),
                                                      mesh.point(vertices[corner[1]]),
                                                      mesh.point(vertices[corner[2]]),
                                                      mesh.point(vertices[corner[3]])));
    }
    return smallest;
}

// to_delete is indexed by the current polyhedra of set.hexes. Each kept hexahedron's blocks move
// to its new index from delete_polyhedra.
void remove_hexes(HexSet& set, const std::vector<bool>& to_delete) {
    auto builder = HybridSolidBuilder<3>::create(*set.hexes);
    const auto old_to_new = builder->delete_polyhedra(to_delete);
    builder->delete_isolated_vertices();
    builder->compute_polyhedron_adjacencies();
    GenericMapping<index_t, uuid> blocks;
    for (index_t i = 0; i < old_to_new.size(); ++i) {
        if (to_delete[i]) continue;
        for (const auto& block : set.hex_blocks.in_to_out(i))
            blocks.map(old_to_new[i], block);
    }
    set.hex_blocks = std::move(blocks);
}

void filter_hexes(const FrameField& field, HexSet& set,
                  const HexesFilterOptions& options) {
    // A temporary filter; run_full replaces set.hexes with the merged, filtered mesh and
    // set.hex_blocks with the remapped blocks.
    HexesFilter{field, set, options}.run_full();
}

void filter_hexes_against(const FrameField& field, HexSet& set,
                          const std::vector<index_t>& protected_hexes,
                          const HexesFilterOptions& options) {
    // protected_hexes are indices into the merged mesh that the filter builds; run_protected marks
    // them before any deletion.
    HexesFilter{field, set, options}.run_protected(protected_hexes);
}

}  // namespace ostra::detail
