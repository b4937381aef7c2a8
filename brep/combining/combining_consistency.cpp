#include "brep/combining/combining_consistency.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <vector>

#include "brep/combining/block_combining.h"
#include "platform/core/basic/logger.h"
#include "platform/core/geometry/corner_jacobian.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/model/helpers/component_mesh_elements.h"
#include "platform/core/model/helpers/element_unique_vertices.h"

namespace ostra::internal {
namespace {

// A quadrangle, as the sorted unique vertices of its corners.
using QuadKey = std::array<index_t, 4>;

template <typename Component>
QuadKey quad_key(const BRep& model, const Component& component,
                 const std::array<index_t, 4>& mesh_vertices) {
    QuadKey key;
    for (int k = 0; k < 4; ++k) {
        key[k] = model.unique_vertex({component.component_id(), mesh_vertices[k]});
    }
    std::sort(key.begin(), key.end());
    return key;
}

struct QuadRecord {
    const Surface3D* surface;
    index_t slot;
    // Polyhedra facing one of its triangles: one per side of the surface.
    index_t nb_sides;
    index_t nb_backing_hexes{0};
    // The last hexahedron counted as backing it, and its facet on it.
    std::size_t backing_hex{0};
    local_index_t backing_facet{0};
    // Backed on one side only, it still counts as backed while the
    // tetrahedra on the other side may be closed with a pyramid.
    bool closable{true};
    bool dropped{false};
};

struct HexRecord {
    const Block3D* block;
    index_t slot;
    std::array<QuadKey, 6> facets;
    // The tetrahedra across its facet triangles (see HexBoundary::across)
    // and those it replaces.
    std::array<index_t, 12> across;
    std::vector<index_t> interior;
    bool dropped;
    // The smallest scaled Jacobian of its corners.
    double quality{0};
};

// Decided exactly: no corner of the hexahedron is flat or folded over, and
// every triangle of every facet sees its barycentre on the inner side, so
// that the pyramid layer can split it around that point whatever the facets'
// diagonals.
bool is_positively_oriented(const SolidMesh<3>& mesh, const BRepCombiningData::Hex& hex) {
    const auto point = [&](local_index_t corner) {
        return mesh.point(hex.vertices[corner]);
    };
    const auto positive = [](const Point<3>& a, const Point<3>& b, const Point<3>& c,
                             const Point<3>& d) {
        return orient3d(a, b, c, d) == Sign::positive;
    };
    for (const auto& corner : HEXAHEDRON_CORNER_TETRAHEDRA) {
        if (!positive(point(corner[0]), point(corner[1]), point(corner[2]),
                      point(corner[3]))) {
            return false;
        }
    }
    Point<3> barycenter;
    for (local_index_t corner = 0; corner < 8; ++corner) barycenter += point(corner);
    barycenter = barycenter / 8.;
    for (const auto& facet : HEX_FACET_CORNERS) {
        for (const auto& pattern : FACET_PATTERN_TRIANGLES) {
            for (const auto& triangle : pattern) {
                if (!positive(point(facet[triangle[0]]), point(facet[triangle[1]]),
                              point(facet[triangle[2]]), barycenter)) {
                    return false;
                }
            }
        }
    }
    return true;
}

double smallest_scaled_jacobian(const SolidMesh<3>& mesh,
                                const BRepCombiningData::Hex& hex) {
    double smallest = 1;
    for (const auto& corner : HEXAHEDRON_CORNER_TETRAHEDRA) {
        const auto point = [&](int k) { return mesh.point(hex.vertices[corner[k]]); };
        smallest = std::min(
            smallest, scaled_corner_jacobian(point(0), point(1), point(2), point(3)));
    }
    return smallest;
}

// Whether both triangles of the facet, along either diagonal, are polygons of
// a surface. Either, because a flat tetrahedron that the hexahedron replaces
// can lie between its facet and the surface, with the surface's diagonal
// across the block's. A facet with one triangle on a surface and the other
// inside the block is left to the pyramid layer, which splits its hexahedron.
bool is_on_surface(const BRep& model, const Block3D& block,
                   const std::array<index_t, 4>& corners) {
    const auto is_surface_polygon = [&](const std::array<local_index_t, 3>& triangle) {
        std::array<index_t, 3> unique_vertices;
        for (int k = 0; k < 3; ++k) {
            unique_vertices[k] =
                model.unique_vertex({block.component_id(), corners[triangle[k]]});
        }
        return !detail::surface_component_mesh_polygons(model, unique_vertices).empty();
    };
    return std::any_of(FACET_PATTERN_TRIANGLES.begin(), FACET_PATTERN_TRIANGLES.end(),
                       [&](const auto& triangles) {
                           return std::all_of(triangles.begin(), triangles.end(),
                                              is_surface_polygon);
                       });
}

// The tetrahedra a hexahedron replaces: those inside it and the flat ones on
// its facets.
std::vector<index_t> replaced_tetrahedra(const SolidMesh<3>& mesh,
                                         const HexBoundary& boundary) {
    auto replaced = hex_interior(mesh, boundary);
    replaced.insert(replaced.end(), boundary.flat.begin(), boundary.flat.end());
    return replaced;
}

index_t nb_sides(const BRep& model, const Surface3D& surface, index_t triangle) {
    const auto unique_vertices = polygon_unique_vertices(model, surface, triangle);
    const auto polygons = component_mesh_polygons(model, unique_vertices);
    index_t count = 0;
    for (const auto& [block, facets] : polygons.block_facets) {
        count += static_cast<index_t>(facets.size());
    }
    return count;
}

class RecordsConsistency {
public:
    RecordsConsistency(BRepCombiningData& data, const BlockCombiningOptions& options,
                       double one_sided_pyramid_quality)
        : data_(data),
          options_(options),
          one_sided_pyramid_quality_(one_sided_pyramid_quality) {
        collect_quads();
        collect_hexes();
    }

    // Returns the closings of the quadrangles kept with a hexahedron on one
    // side only.
    std::vector<QuadClosing> apply() {
        const auto nb_unbuildable = nb_dropped_hexes();
        do {
            drop_until_stable();
        } while (plan_closings());
        Logger::debug("[Combining] Hexahedra dropped: open or inverted ", nb_unbuildable,
                      ", against another hexahedron ", nb_against_hexes_,
                      ", on a dropped quadrangle ", nb_on_dropped_quads_);
        if (one_sided_pyramid_quality_ > 0) {
            Logger::debug("[Combining] Quadrangles closed by a pyramid on one side: ",
                          closings_.size());
        }
        for (const auto& quad : quads_) {
            if (quad.dropped) data_.unregister_quad(*quad.surface, quad.slot);
        }
        for (const auto& hex : hexes_) {
            if (hex.dropped) data_.unregister_hex(*hex.block, hex.slot);
        }
        return std::move(closings_);
    }

private:
    void drop_until_stable() {
        for (;;) {
            auto dropped = nb_dropped_hexes();
            const bool against_hexes = drop_hexes_against_other_hexes();
            nb_against_hexes_ += nb_dropped_hexes() - dropped;
            dropped = nb_dropped_hexes();
            const bool on_dropped_quads =
                drop_unbacked_quads() && drop_hexes_on_dropped_quads();
            nb_on_dropped_quads_ += nb_dropped_hexes() - dropped;
            if (!against_hexes && !on_dropped_quads) break;
        }
    }

    bool is_one_sided(const QuadRecord& quad) const {
        return one_sided_pyramid_quality_ > 0 && quad.closable && quad.nb_sides == 2 &&
               quad.nb_backing_hexes == 1;
    }

    // Plans the closing of every quadrangle kept with a hexahedron on one
    // side only, from tetrahedra that no kept hexahedron replaces and no
    // other closing takes. Returns whether one could not be closed: it is
    // then no longer taken as backed.
    bool plan_closings() {
        closings_.clear();
        absl::flat_hash_set<std::pair<const Block3D*, index_t>> taken;
        for (const auto& hex : hexes_) {
            if (hex.dropped) continue;
            for (const auto tetrahedron : hex.interior)
                taken.insert({hex.block, tetrahedron});
        }
        bool failed = false;
        for (auto& quad : quads_) {
            if (quad.dropped || !is_one_sided(quad)) continue;
            auto closing = plan_closing(quad);
            const auto* block = closing ? &data_.model().block(closing->block) : nullptr;
            if (closing && std::none_of(closing->retiling.removed_tetrahedra.begin(),
                                        closing->retiling.removed_tetrahedra.end(),
                                        [&](index_t tetrahedron) {
                                            return taken.contains({block, tetrahedron});
                                        })) {
                for (const auto tetrahedron : closing->retiling.removed_tetrahedra)
                    taken.insert({block, tetrahedron});
                closings_.push_back(std::move(*closing));
                continue;
            }
            quad.closable = false;
            failed = true;
        }
        return failed;
    }

    std::optional<QuadClosing> plan_closing(const QuadRecord& quad) const {
        const auto& backing = hexes_[quad.backing_hex];
        const auto& hex = *data_.hex(*backing.block, backing.slot);
        auto facet = hex_facet_corners(hex.vertices, quad.backing_facet);
        for (auto& corner : facet) {
            corner = data_.model().unique_vertex({backing.block->component_id(), corner});
        }
        return plan_quad_closing(data_.model(), facet, hex.diagonals[quad.backing_facet],
                                 one_sided_pyramid_quality_);
    }

    void collect_quads() {
        const auto& model = data_.model();
        for (const auto& surface : model.surfaces()) {
            for (index_t i = 0; i < data_.nb_quads(surface); ++i) {
                const auto& quad = data_.quad(surface, i);
                if (!quad) continue;
                quad_index_.emplace(quad_key(model, surface, quad->vertices),
                                    quads_.size());
                quads_.push_back(
                    {&surface, i, nb_sides(model, surface, quad->polygons.front())});
            }
        }
    }

    void collect_hexes() {
        const auto& model = data_.model();
        for (const auto& block : model.blocks()) {
            for (index_t i = 0; i < data_.nb_hexes(block); ++i) {
                const auto& hex = data_.hex(block, i);
                if (!hex) continue;
                // An inverted hexahedron is a wrong element, whatever its
                // tetrahedra: it is not built either. Nor is one with a facet
                // on a surface that has no quadrangle there, whatever else is
                // dropped: the surface would keep triangles against it.
                const auto boundary = hex_boundary(block.mesh(), *hex);
                bool buildable =
                    boundary.is_closed() && is_positively_oriented(block.mesh(), *hex);
                HexRecord record{&block,
                                 i,
                                 {},
                                 boundary.across,
                                 replaced_tetrahedra(block.mesh(), boundary),
                                 false};
                record.quality = smallest_scaled_jacobian(block.mesh(), *hex);
                for (local_index_t f = 0; f < 6; ++f) {
                    const auto corners = hex_facet_corners(hex->vertices, f);
                    record.facets[f] = quad_key(model, block, corners);
                    buildable &= quad_index_.contains(record.facets[f]) ||
                                 !is_on_surface(model, block, corners);
                }
                record.dropped = !buildable;
                hexes_.push_back(record);
            }
        }
    }

    // Returns whether a quadrangle was dropped.
    bool drop_unbacked_quads() {
        for (auto& quad : quads_) quad.nb_backing_hexes = 0;
        for (std::size_t h = 0; h < hexes_.size(); ++h) {
            if (hexes_[h].dropped) continue;
            for (local_index_t f = 0; f < 6; ++f) {
                const auto found = quad_index_.find(hexes_[h].facets[f]);
                if (found == quad_index_.end()) continue;
                auto& quad = quads_[found->second];
                ++quad.nb_backing_hexes;
                quad.backing_hex = h;
                quad.backing_facet = f;
            }
        }
        bool changed = false;
        for (auto& quad : quads_) {
            if (quad.dropped || quad.nb_backing_hexes >= quad.nb_sides ||
                is_one_sided(quad))
                continue;
            quad.dropped = true;
            changed = true;
        }
        return changed;
    }

    // Returns whether a hexahedron was dropped.
    bool drop_hexes_on_dropped_quads() {
        bool changed = false;
        for (auto& hex : hexes_) {
            if (hex.dropped) continue;
            for (local_index_t f = 0; f < 6 && !hex.dropped; ++f) {
                const auto found = quad_index_.find(hex.facets[f]);
                hex.dropped = found != quad_index_.end() && quads_[found->second].dropped;
            }
            changed |= hex.dropped;
        }
        return changed;
    }

    // Pairs of hexahedra (later one first) that meet on a facet they do not
    // share (see drop_hexes_against_other_hexes), each listed once.
    std::vector<std::pair<std::size_t, std::size_t>> overlapping_pairs() const {
        const auto owner = tetrahedron_owners();
        std::vector<std::pair<std::size_t, std::size_t>> pairs;
        for (std::size_t h = 0; h < hexes_.size(); ++h) {
            const auto& hex = hexes_[h];
            if (hex.dropped) continue;
            for (local_index_t f = 0; f < 6; ++f) {
                for (int t = 0; t < 2; ++t) {
                    const auto found = owner.find({hex.block, hex.across[2 * f + t]});
                    if (found == owner.end() || found->second == h) continue;
                    const auto& other = hexes_[found->second];
                    if (std::find(other.facets.begin(), other.facets.end(),
                                  hex.facets[f]) != other.facets.end()) {
                        continue;
                    }
                    pairs.emplace_back(std::max(h, found->second),
                                       std::min(h, found->second));
                }
            }
        }
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        return pairs;
    }

    // Returns whether a hexahedron was dropped.
    bool drop_most_overlapping_hexes() {
        const auto dropped = hexes_covering_overlaps(
            hexes_.size(), overlapping_pairs(),
            [this](std::size_t a, std::size_t b) { return is_worse(a, b); });
        bool changed = false;
        for (std::size_t h = 0; h < hexes_.size(); ++h) {
            if (!dropped[h]) continue;
            hexes_[h].dropped = true;
            changed = true;
        }
        return changed;
    }

    absl::flat_hash_map<std::pair<const Block3D*, index_t>, std::size_t>
    tetrahedron_owners() const {
        absl::flat_hash_map<std::pair<const Block3D*, index_t>, std::size_t> owner;
        for (std::size_t h = 0; h < hexes_.size(); ++h) {
            if (hexes_[h].dropped) continue;
            for (const auto tetrahedron : hexes_[h].interior) {
                owner.try_emplace({hexes_[h].block, tetrahedron}, h);
            }
        }
        return owner;
    }

    // A facet of one hexahedron whose tetrahedra across belong to another
    // hexahedron must be a facet of that one too: two hexahedra meeting on
    // a facet they do not share (after an element-model defect) would not be
    // conforming. The later of the two is dropped, or the worse shaped one.
    // Returns whether one was.
    bool drop_hexes_against_other_hexes() {
        if (options_.drop_most_overlapping) return drop_most_overlapping_hexes();
        const auto owner = tetrahedron_owners();
        bool changed = false;
        for (std::size_t h = 0; h < hexes_.size(); ++h) {
            auto& hex = hexes_[h];
            if (hex.dropped) continue;
            for (local_index_t f = 0; f < 6 && !hex.dropped; ++f) {
                for (int t = 0; t < 2 && !hex.dropped; ++t) {
                    const auto found = owner.find({hex.block, hex.across[2 * f + t]});
                    if (found == owner.end() || found->second == h) continue;
                    auto& other = hexes_[found->second];
                    const bool shared =
                        std::find(other.facets.begin(), other.facets.end(),
                                  hex.facets[f]) != other.facets.end();
                    if (shared) continue;
                    if (other.dropped) {
                        // Dropped earlier in this pass: its tetrahedra stay.
                        continue;
                    } else if (options_.keep_better_of_overlapping
                                   ? is_worse(h, found->second)
                                   : found->second < h) {
                        hex.dropped = true;
                    } else {
                        other.dropped = true;
                        changed = true;
                    }
                }
            }
            changed |= hex.dropped;
        }
        return changed;
    }

    index_t nb_dropped_hexes() const {
        return static_cast<index_t>(std::count_if(
            hexes_.begin(), hexes_.end(), [](const auto& hex) { return hex.dropped; }));
    }

    // A smaller corner scaled Jacobian, or the same and later.
    bool is_worse(std::size_t a, std::size_t b) const {
        return hexes_[a].quality < hexes_[b].quality ||
               (hexes_[a].quality == hexes_[b].quality && a > b);
    }

    BRepCombiningData& data_;
    const BlockCombiningOptions& options_;
    double one_sided_pyramid_quality_;
    index_t nb_against_hexes_{0};
    index_t nb_on_dropped_quads_{0};
    std::vector<QuadClosing> closings_;
    std::vector<QuadRecord> quads_;
    absl::flat_hash_map<QuadKey, std::size_t> quad_index_;
    std::vector<HexRecord> hexes_;
};

}  // namespace

std::vector<bool> hexes_covering_overlaps(
    std::size_t nb_hexes, absl::Span<const std::pair<std::size_t, std::size_t>> pairs,
    const std::function<bool(std::size_t, std::size_t)>& is_worse) {
    std::vector<std::vector<std::size_t>> others(nb_hexes);
    for (const auto& [a, b] : pairs) {
        others[a].push_back(b);
        others[b].push_back(a);
    }
    std::vector<std::size_t> nb_overlaps(nb_hexes);
    for (std::size_t h = 0; h < nb_hexes; ++h) nb_overlaps[h] = others[h].size();
    std::vector<bool> dropped(nb_hexes, false);
    for (;;) {
        std::size_t chosen = nb_hexes;
        for (std::size_t h = 0; h < nb_hexes; ++h) {
            if (nb_overlaps[h] == 0) continue;
            if (chosen == nb_hexes || nb_overlaps[h] > nb_overlaps[chosen] ||
                (nb_overlaps[h] == nb_overlaps[chosen] && is_worse(h, chosen))) {
                chosen = h;
            }
        }
        if (chosen == nb_hexes) return dropped;
        dropped[chosen] = true;
        nb_overlaps[chosen] = 0;
        for (const auto other : others[chosen]) {
            if (nb_overlaps[other] > 0) --nb_overlaps[other];
        }
    }
}

void drop_nonconforming_records(BRepCombiningData& data) {
    drop_nonconforming_records(data, BlockCombiningOptions{});
}

void drop_nonconforming_records(BRepCombiningData& data,
                                const BlockCombiningOptions& options) {
    RecordsConsistency{data, options, 0}.apply();
}

std::vector<QuadClosing> drop_nonconforming_records(
    BRepCombiningData& data, const BlockCombiningOptions& blocks,
    const SurfaceCombiningOptions& surfaces) {
    return RecordsConsistency{data, blocks, surfaces.one_sided_pyramid_quality}.apply();
}

}  // namespace ostra::internal
