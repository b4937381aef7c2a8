#include "frame_field/cell_hexes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <iterator>
#include <utility>

#include <absl/container/flat_hash_map.h>

#include "frame_field/block_boundary.h"
#include "frame_field/frame_field_parameterization.h"
#include "frame_field/singular_tetrahedra.h"
#include "platform/core/basic/attribute.h"
#include "platform/core/basic/index_loop.h"
#include "platform/core/basic/logger.h"
#include "platform/core/geometry/barycentric_coordinates.h"
#include "platform/core/geometry/bounding_box.h"
#include "platform/core/geometry/owner_tetrahedron.h"
#include "platform/core/geometry/owner_triangle.h"
#include "platform/core/geometry/point_tetrahedron_distance.h"
#include "platform/core/mesh/cell_descriptor.h"
#include "platform/core/mesh/hybrid_solid_builder.h"

namespace ostra::detail {
namespace {

using ChartPoints = std::array<Point<3>, 4>;

// How far (in parameter units) a cell centre or corner may lie outside a
// tetrahedron and still count as inside it.
constexpr double inside_tolerance = 0.05;

constexpr std::array<std::array<double, 3>, 8> corner_offsets{{{-0.5, -0.5, -0.5},
                                                               {0.5, -0.5, -0.5},
                                                               {0.5, 0.5, -0.5},
                                                               {-0.5, 0.5, -0.5},
                                                               {-0.5, -0.5, 0.5},
                                                               {0.5, -0.5, 0.5},
                                                               {0.5, 0.5, 0.5},
                                                               {-0.5, 0.5, 0.5}}};

OwnerTetrahedron tetrahedron_of(const ChartPoints& points) {
    return {points[0], points[1], points[2], points[3]};
}

// An orthonormal frame of a triangle: its first edge, the in-plane normal to
// it, and the triangle's normal.
Frame<3> triangle_frame(const Point<3>& x0, const Point<3>& x1, const Point<3>& x2) {
    const auto e = Vector<3>{x0, x1}.normalize();
    const auto g = Vector<3>{x0, x2}.normalize();
    const auto n = e.cross(g).normalize();
    const auto m = n.cross(e).normalize();
    return Frame<3>{{e, m, n}};
}

struct HexCell {
    std::array<Point<3>, 8> corners;
    std::array<Point<3>, 8> positions;
    std::array<index_t, 8> hosts;
    // How far (in parameter units) each corner lies outside its host (0
    // while it has none).
    std::array<double, 8> host_distances;
    BoundingBox<3> box;
    absl::flat_hash_map<index_t, ChartPoints> chart_cache;
    bool valid{false};
    // The search met a singular tetrahedron reaching into the cell.
    bool stopped{false};

    explicit HexCell(const Point<3>& centre) {
        for (std::size_t i = 0; i < 8; ++i)
            corners[i] = centre + Point<3>{corner_offsets[i]};
        hosts.fill(NO_ID);
        host_distances.fill(0.);
        box.add_point(corners[0]);
        box.add_point(corners[6]);
    }

    // Whether a corner was placed from farther than the tolerance (and may
    // still move to a tetrahedron holding it closer).
    bool has_snapped_corner() const {
        return std::any_of(host_distances.begin(), host_distances.end(),
                           [](double distance) { return distance > inside_tolerance; });
    }

    // The tetrahedra queued so far are those with a chart: a search reaches
    // hundreds of them, too many to scan a list.
    bool is_visited(index_t tetrahedron) const {
        return chart_cache.contains(tetrahedron);
    }
};

// Cell positions hashed on a uniform grid, each with a number.
class CellGrid {
public:
    explicit CellGrid(double spacing) : spacing_(spacing) {}

    double spacing() const { return spacing_; }

    // Whether `visit(number)` returned true for one of the positions within
    // `radius` of `centre` (it is called on them until it does).
    template <typename Visit>
    bool any_within(const Point<3>& centre, double radius, const Visit& visit) const {
        const auto reach = static_cast<std::int64_t>(std::ceil(radius / spacing_));
        // A chart far coarser than most: searching it again costs less than
        // visiting that many buckets.
        if (reach > 2) return false;
        // Only the buckets the ball overlaps (at most 8 when the radius is
        // below the spacing, rather than 27), a hair wider against rounding:
        // a point within the radius lies in one of them.
        const double widened = radius * (1. + 1e-9);
        const auto low = key_of(centre - Point<3>{{widened, widened, widened}});
        const auto high = key_of(centre + Point<3>{{widened, widened, widened}});
        for (auto x = low[0]; x <= high[0]; ++x) {
            for (auto y = low[1]; y <= high[1]; ++y) {
                for (auto z = low[2]; z <= high[2]; ++z) {
                    const auto bucket = buckets_.find({x, y, z});
                    if (bucket == buckets_.end()) continue;
                    for (const auto& [other, number] : bucket->second) {
                        if (Vector<3>{centre, other}.length() <= radius && visit(number))
                            return true;
                    }
                }
            }
        }
        return false;
    }

    bool contains(const Point<3>& centre, double radius) const {
        return any_within(centre, radius, [](index_t) { return true; });
    }

    void insert(const Point<3>& centre, index_t number = NO_ID) {
        buckets_[key_of(centre)].emplace_back(centre, number);
    }

private:
    using Key = std::array<std::int64_t, 3>;

    Key key_of(const Point<3>& point) const {
        return {static_cast<std::int64_t>(std::floor(point[0] / spacing_)),
                static_cast<std::int64_t>(std::floor(point[1] / spacing_)),
                static_cast<std::int64_t>(std::floor(point[2] / spacing_))};
    }

    double spacing_;
    absl::flat_hash_map<Key, std::vector<std::pair<Point<3>, index_t>>> buckets_;
};

// The given share of the length one parameter unit spans in the tetrahedron
// (along its longest edge in the chart). A tenth is far below the distance
// between two cells and far above the differences between the unfoldings of
// one cell from different starts.
double same_cell_radius(const OwnerTetrahedron& geometry, const ChartPoints& chart,
                        double share) {
    double longest = 0, radius = 0;
    for (local_index_t i = 0; i < 4; ++i) {
        for (local_index_t j = i + 1; j < 4; ++j) {
            const auto length = Vector<3>{chart[i], chart[j]}.length();
            if (length <= longest) continue;
            longest = length;
            radius = share * Vector<3>{geometry.vertex(i), geometry.vertex(j)}.length() /
                     length;
        }
    }
    return radius;
}

class CellHexBuilder {
public:
    CellHexBuilder(const FrameField& field, const CellHexOptions& options)
        : options_(options),
          boundary_(options.reach_chord_share > 0. &&
                            options.corner_reach > inside_tolerance
                        ? std::make_optional<BlockBoundary>(field)
                        : std::nullopt),
          field_(field),
          solid_(field.solid()),
          corner_parameters_(
              solid_.polyhedron_attribute_manager()
                  .find_attribute<VariableAttribute,
                                  FrameFieldParameterization::CornerParameters>(
                      FrameFieldParameterization::corners_attribute_name)),
          // Asked for every tetrahedron every cell search reaches: looked up once.
          singular_tetrahedra_(singular_tetrahedra(
              solid_,
              *solid_.facets()
                   .facet_attribute_manager()
                   .find_attribute<VariableAttribute, bool>(
                       FrameFieldParameterization::singularities_attribute_name))),
          block_numbers_(block_numbers(field)) {}

    // A cell is a candidate of every tetrahedron near its centre; once
    // built from one, it is not searched again from the later ones (they
    // would only add duplicates for the filter to remove). Candidates are
    // taken in tetrahedron order, a window of tetrahedra at a time: each
    // window's are decided in parallel (see settle), then built in order.
    HexSet build() {
        HexSet set{HybridSolid<3>::create(), {}};
        auto builder = HybridSolidBuilder<3>::create(*set.hexes);
        CellGrid built{grid_spacing()};
        std::array<index_t, nb_states> outcomes{};
        for (index_t first = 0; first < solid_.nb_polyhedra(); first += window_size) {
            const auto last = std::min(solid_.nb_polyhedra(), first + window_size);
            auto candidates = candidates_of(first, last);
            settle(candidates, built);
            for (const auto& candidate : candidates) {
                ++outcomes[static_cast<std::size_t>(candidate.state)];
                if (candidate.state != Candidate::State::built) continue;
                built.insert(candidate.position);
                const auto first_vertex = builder->create_vertices(8);
                std::array<index_t, 8> vertices{};
                for (index_t i = 0; i < 8; ++i) {
                    vertices[i] = first_vertex + i;
                    builder->set_point(vertices[i], candidate.corners[i]);
                }
                const auto hexahedron = builder->create_hexahedron(vertices);
                set.hex_blocks.map(hexahedron,
                                   field_.block_element(candidate.tetrahedron).mesh_id);
            }
        }
        log_outcomes(outcomes);
        return set;
    }

private:
    // Tetrahedra whose candidates are decided together: enough to keep the
    // threads busy between the rounds of settle.
    static constexpr index_t window_size = 16384;

    struct Candidate {
        // A failed search ends stopped by a singular tetrahedron, without
        // every corner located, or with a face cutting a chord off a
        // curved boundary.
        enum class State : std::uint8_t {
            pending,
            skipped,
            stopped,
            unlocated,
            off_boundary,
            built
        };
        index_t tetrahedron;
        Point<3> centre;
        // In the model, and the radius within which a built cell is this one.
        Point<3> position;
        double radius;
        State state{State::pending};
        // The earlier candidates of the window within the radius.
        std::vector<index_t> earlier;
        // Once built.
        std::array<Point<3>, 8> corners{};
    };
    static constexpr std::size_t nb_states =
        static_cast<std::size_t>(Candidate::State::built) + 1;

    // The cell candidates of the tetrahedra from `first` to `last`, in order.
    std::vector<Candidate> candidates_of(index_t first, index_t last) const {
        std::vector<std::vector<Candidate>> per_tetrahedron(last - first);
        detail::for_each_index(last - first, [&](index_t i) {
            const auto t = first + i;
            if (has_singular_facet(t)) return;
            const auto& chart = corner_parameters_->value(t);
            const auto centres = cell_candidates(chart);
            if (centres.empty()) return;
            const auto radius =
                same_cell_radius(solid_.tetrahedron(t), chart, options_.same_cell_share);
            for (const auto& centre : centres) {
                per_tetrahedron[i].push_back({t,
                                              centre,
                                              position_in(t, chart, centre),
                                              radius,
                                              Candidate::State::pending,
                                              {},
                                              {}});
            }
        });
        std::vector<Candidate> candidates;
        for (auto& list : per_tetrahedron) {
            std::move(list.begin(), list.end(), std::back_inserter(candidates));
        }
        return candidates;
    }

    // Decides each candidate as taking them one after the other would: it is
    // skipped when a cell built before it lies within its radius, else
    // searched, and built when the search succeeds. Whether a candidate is
    // skipped depends only on the earlier ones within its radius, so the
    // decisions come in rounds: each round searches in parallel every
    // pending candidate whose earlier neighbours are all decided without one
    // built. The outcome does not depend on the number of threads.
    void settle(std::vector<Candidate>& candidates, const CellGrid& built) const {
        using State = Candidate::State;
        const auto nb_candidates = static_cast<index_t>(candidates.size());
        CellGrid window{built.spacing()};
        for (index_t c = 0; c < nb_candidates; ++c)
            window.insert(candidates[c].position, c);
        detail::for_each_index(nb_candidates, [&](index_t c) {
            auto& candidate = candidates[c];
            if (built.contains(candidate.position, candidate.radius)) {
                candidate.state = State::skipped;
                return;
            }
            window.any_within(candidate.position, candidate.radius, [&](index_t other) {
                if (other < c) candidate.earlier.push_back(other);
                return false;
            });
        });
        std::vector<index_t> ready;
        while (true) {
            ready.clear();
            for (index_t c = 0; c < nb_candidates; ++c) {
                auto& candidate = candidates[c];
                if (candidate.state != State::pending) continue;
                bool waits = false;
                for (const auto other : candidate.earlier) {
                    const auto state = candidates[other].state;
                    if (state == State::built) {
                        candidate.state = State::skipped;
                        break;
                    }
                    waits = waits || state == State::pending;
                }
                if (candidate.state == State::pending && !waits) ready.push_back(c);
            }
            if (ready.empty()) return;
            // Searches vary a lot in length: small chunks balance the threads.
            ostra::parallel_for(
                tbb::blocked_range<std::size_t>(0, ready.size(), 8),
                [&](const tbb::blocked_range<std::size_t>& range) {
                    for (auto i = range.begin(); i != range.end(); ++i) {
                        auto& candidate = candidates[ready[i]];
                        const auto cell =
                            build_cell(candidate.centre, candidate.tetrahedron);
                        candidate.state = outcome(cell);
                        candidate.corners = cell.positions;
                    }
                });
        }
    }

    Candidate::State outcome(const HexCell& cell) const {
        using State = Candidate::State;
        if (cell.stopped) return State::stopped;
        if (!cell.valid) return State::unlocated;
        return rests_on_boundary(cell) ? State::built : State::off_boundary;
    }

    // Where the extraction loses cells: searched candidates by outcome (a
    // cell is searched again from every tetrahedron near it until built).
    static void log_outcomes(const std::array<index_t, nb_states>& outcomes) {
        const auto count = [&](Candidate::State state) {
            return outcomes[static_cast<std::size_t>(state)];
        };
        Logger::trace("[CellHexes] ", count(Candidate::State::built),
                      " cells built; searches stopped by a singular tetrahedron: ",
                      count(Candidate::State::stopped), ", with a corner not located: ",
                      count(Candidate::State::unlocated), ", cutting a curved boundary: ",
                      count(Candidate::State::off_boundary));
    }

    // The median radius of the tetrahedra with a chart: a lookup then visits
    // few buckets, whatever a few distorted charts give.
    double grid_spacing() const {
        std::vector<double> all_radii(solid_.nb_polyhedra(), 0.);
        detail::for_each_index(solid_.nb_polyhedra(), [&](index_t t) {
            if (has_singular_facet(t)) return;
            all_radii[t] =
                same_cell_radius(solid_.tetrahedron(t), corner_parameters_->value(t),
                                 options_.same_cell_share);
        });
        std::vector<double> radii;
        std::copy_if(all_radii.begin(), all_radii.end(), std::back_inserter(radii),
                     [](double radius) { return radius > 0; });
        if (radii.empty()) return 1.;
        const auto middle = radii.begin() + static_cast<std::ptrdiff_t>(radii.size() / 2);
        std::nth_element(radii.begin(), middle, radii.end());
        return *middle;
    }

    // The point of the tetrahedron at the given parameters of its chart.
    Point<3> position_in(index_t tetrahedron, const ChartPoints& chart,
                         const Point<3>& parameters) const {
        const auto weights =
            safe_tetrahedron_barycentric_coordinates(parameters, tetrahedron_of(chart));
        const auto geometry = solid_.tetrahedron(tetrahedron);
        Point<3> position;
        for (local_index_t v = 0; v < 4; ++v) position += geometry.vertex(v) * weights[v];
        return position;
    }

    // Whether every face of a cell that placed a corner from beyond the
    // tolerance either stands off the block boundary (a corner farther than
    // a fifth of the cell from it: the element model leaves it inside) or
    // follows it: its centre and edge midpoints no farther from the boundary
    // than their corners, give or take the chord share. A face the element
    // model lays on a curved boundary is otherwise a chord of it.
    bool rests_on_boundary(const HexCell& cell) const {
        if (!boundary_ || !cell.has_snapped_corner()) return true;
        const auto& hexahedron = HEXAHEDRON_DESCRIPTOR;
        double size = 0;
        for (const auto& [a, b] : hexahedron.edge_vertices) {
            size += Vector<3>{cell.positions[a], cell.positions[b]}.length() / 12.;
        }
        std::array<double, 8> distances{};
        for (std::size_t i = 0; i < 8; ++i)
            distances[i] = boundary_->distance(cell.positions[i]);
        const auto follows = [&](const Point<3>& point, double expected) {
            return std::fabs(boundary_->distance(point) - expected) <=
                   options_.reach_chord_share * size;
        };
        for (const auto& face : hexahedron.facet_vertices) {
            if (std::any_of(face.begin(), face.end(), [&](local_index_t corner) {
                    return distances[corner] > 0.2 * size;
                })) {
                continue;
            }
            Point<3> centre;
            double centre_distance = 0;
            for (local_index_t j = 0; j < 4; ++j) {
                const auto a = face[j], b = face[(j + 1) % 4];
                centre += cell.positions[a] / 4.;
                centre_distance += distances[a] / 4.;
                if (!follows((cell.positions[a] + cell.positions[b]) / 2.,
                             (distances[a] + distances[b]) / 2.)) {
                    return false;
                }
            }
            if (!follows(centre, centre_distance)) return false;
        }
        return true;
    }

    bool has_singular_facet(index_t tetrahedron) const {
        return singular_tetrahedra_[tetrahedron];
    }

    // Each tetrahedron's block numbered in order of appearance, so that the
    // search compares numbers rather than reading uuids far apart. Blocks
    // are few and come in long runs: a list finds them.
    static std::vector<index_t> block_numbers(const FrameField& field) {
        const auto nb_tetrahedra = field.solid().nb_polyhedra();
        std::vector<index_t> numbers(nb_tetrahedra, 0);
        std::vector<uuid> blocks;
        for (index_t t = 0; t < nb_tetrahedra; ++t) {
            const auto& block = field.block_element(t).mesh_id;
            if (t > 0 && block == field.block_element(t - 1).mesh_id) {
                numbers[t] = numbers[t - 1];
                continue;
            }
            const auto known = std::find(blocks.begin(), blocks.end(), block);
            numbers[t] = static_cast<index_t>(known - blocks.begin());
            if (known == blocks.end()) blocks.push_back(block);
        }
        return numbers;
    }

    index_t block_of(index_t tetrahedron) const { return block_numbers_[tetrahedron]; }

    // Breadth-first through the tetrahedra of the start block whose facets the
    // cell's box touches, every one unfolded into the start chart.
    HexCell build_cell(const Point<3>& centre, index_t start) const {
        HexCell cell{centre};
        cell.chart_cache.emplace(start, corner_parameters_->value(start));
        std::deque<index_t> queue{start};
        bool located = false;
        while (!queue.empty()) {
            const auto tetrahedron = queue.front();
            queue.pop_front();
            if (block_of(tetrahedron) != block_of(start)) continue;
            if (!located || cell.has_snapped_corner()) {
                located = place_corners(tetrahedron, cell);
            }
            const auto reached = expand_cell(tetrahedron, cell);
            if (!reached) {
                cell.stopped = true;
                return cell;
            }
            for (const auto next : *reached) {
                queue.push_back(next);
            }
        }
        cell.valid = located;
        return cell;
    }

    bool place_corners(index_t tetrahedron, HexCell& cell) const {
        const auto& chart =
            cell.chart_cache.try_emplace(tetrahedron, ChartPoints{}).first->second;
        const auto parameters = tetrahedron_of(chart);
        const auto box = parameters.bounding_box();
        const auto corner_reach = std::max(inside_tolerance, options_.corner_reach);
        bool all_placed = true;
        for (std::size_t i = 0; i < 8; ++i) {
            // A corner within the tolerance of a tetrahedron keeps it; one
            // snapped from farther moves to a tetrahedron holding it closer.
            const bool placed = cell.hosts[i] != NO_ID;
            if (placed && cell.host_distances[i] <= inside_tolerance) continue;
            // Farther from the box than the reach is farther from the
            // tetrahedron: the exact distance is not needed.
            const auto reach = placed ? cell.host_distances[i] : corner_reach;
            if (box.distance2(cell.corners[i]) > reach * reach) {
                all_placed = all_placed && placed;
                continue;
            }
            const auto distance = point_tetrahedron_distance(cell.corners[i], parameters);
            if (distance.distance > corner_reach ||
                (placed && distance.distance >= reach)) {
                all_placed = all_placed && placed;
                continue;
            }
            cell.hosts[i] = tetrahedron;
            cell.host_distances[i] = distance.distance;
            // Beyond the tolerance the corner lies past the model's boundary
            // (or a fold of the chart): it is snapped to the tetrahedron rather
            // than extrapolated out of it.
            cell.positions[i] =
                position_in(tetrahedron, chart,
                            distance.distance > inside_tolerance ? distance.closest_point
                                                                 : cell.corners[i]);
        }
        return all_placed;
    }

    // The unvisited neighbours across facets the cell's box touches, unfolded
    // into the start chart; none (failure) when one of them has a singular
    // facet.
    std::optional<std::vector<index_t>> expand_cell(index_t tetrahedron,
                                                    HexCell& cell) const {
        std::vector<index_t> reached;
        // A copy: entering neighbours may move the cache's entries.
        const ChartPoints chart = cell.chart_cache.at(tetrahedron);
        for (local_index_t f = 0; f < 4; ++f) {
            const PolyhedronFacet facet{tetrahedron, f};
            // Most facets lead back into the search: the box test, dearer,
            // comes second.
            const auto across = across_facet(facet);
            if (!across || cell.is_visited(across->polyhedron)) continue;
            const OwnerTriangle<3> triangle{
                chart[solid_.polyhedron_facet_vertex_id({facet, 0})],
                chart[solid_.polyhedron_facet_vertex_id({facet, 1})],
                chart[solid_.polyhedron_facet_vertex_id({facet, 2})]};
            if (!cell.box.intersects(triangle)) continue;
            if (has_singular_facet(across->polyhedron)) {
                if (stops_at(cell, triangle)) return std::nullopt;
                continue;
            }
            cell.chart_cache.try_emplace(across->polyhedron,
                                         unfold_tetrahedron(facet, chart, *across));
            reached.push_back(across->polyhedron);
        }
        return reached;
    }

    // Whether a singular tetrahedron behind the facet ends the cell: always,
    // or, with a singular margin, only when the facet reaches into the cell's
    // box shrunk by that margin (one only grazing the box is not entered).
    bool stops_at(const HexCell& cell, const OwnerTriangle<3>& facet) const {
        const auto margin = options_.singular_margin;
        if (margin <= 0.) return true;
        const Point<3> shrink{{margin, margin, margin}};
        BoundingBox<3> inner;
        inner.add_point(cell.box.min() + shrink);
        inner.add_point(cell.box.max() - shrink);
        return inner.intersects(facet);
    }

    // The tetrahedron across a facet, where it holds the facet's vertices and
    // its apex (the vertex it does not share; facet f of a tetrahedron is
    // opposite its local vertex f). Read from the two tetrahedra's vertices:
    // the solid's own lookup sorts and compares the vertices of every facet.
    struct AcrossFacet {
        index_t polyhedron;
        std::array<local_index_t, 3> shared;
        local_index_t apex;
    };
    std::optional<AcrossFacet> across_facet(const PolyhedronFacet& facet) const {
        const auto adjacent = solid_.polyhedron_adjacent(facet);
        if (!adjacent) return std::nullopt;
        const auto own = solid_.polyhedron_vertices(facet.polyhedron);
        const auto other = solid_.polyhedron_vertices(*adjacent);
        AcrossFacet across{*adjacent, {}, 0};
        for (local_index_t j = 0; j < 3; ++j) {
            const auto vertex = own[solid_.polyhedron_facet_vertex_id({facet, j})];
            const auto found = std::find(other.begin(), other.end(), vertex);
            if (found == other.end()) return std::nullopt;
            across.shared[j] = static_cast<local_index_t>(found - other.begin());
        }
        // The shared vertices are three of the four: the apex is the fourth.
        across.apex = static_cast<local_index_t>(6 - across.shared[0] - across.shared[1] -
                                                 across.shared[2]);
        return across;
    }

    // The adjacent tetrahedron's own chart carried rigidly across the shared
    // facet so that it continues the current chart.
    ChartPoints unfold_tetrahedron(const PolyhedronFacet& facet,
                                   const ChartPoints& points,
                                   const AcrossFacet& across) const {
        std::array<local_index_t, 3> in_current{};
        for (local_index_t j = 0; j < 3; ++j)
            in_current[j] = solid_.polyhedron_facet_vertex_id({facet, j});
        const auto& in_adjacent = across.shared;
        const auto& own = corner_parameters_->value(across.polyhedron);
        const local_index_t apex = across.apex;
        const auto current_frame = triangle_frame(
            points[in_current[0]], points[in_current[1]], points[in_current[2]]);
        const auto own_frame =
            triangle_frame(own[in_adjacent[0]], own[in_adjacent[1]], own[in_adjacent[2]]);
        const Vector<3> offset{own[in_adjacent[0]], own[apex]};
        Point<3> new_apex = points[in_current[0]];
        for (local_index_t k = 0; k < 3; ++k) {
            new_apex += current_frame.direction(k) * own_frame.direction(k).dot(offset);
        }
        ChartPoints result = own;
        for (local_index_t j = 0; j < 3; ++j)
            result[in_adjacent[j]] = points[in_current[j]];
        result[apex] = new_apex;
        return result;
    }

    CellHexOptions options_;
    std::optional<BlockBoundary> boundary_;
    const FrameField& field_;
    const TetrahedralSolid<3>& solid_;
    std::shared_ptr<VariableAttribute<FrameFieldParameterization::CornerParameters>>
        corner_parameters_;
    std::vector<bool> singular_tetrahedra_;
    std::vector<index_t> block_numbers_;
};

}  // namespace

std::vector<Point<3>> cell_candidates(const std::array<Point<3>, 4>& corner_parameters) {
    BoundingBox<3> box;
    for (const auto& point : corner_parameters) {
        box.add_point(
            Point<3>{{std::floor(point[0]), std::floor(point[1]), std::floor(point[2])}});
        box.add_point(
            Point<3>{{std::ceil(point[0]), std::ceil(point[1]), std::ceil(point[2])}});
    }
    // Cells are counted in integers: a floating-point counter would stop
    // advancing beyond 2^53. A box with more cells than any extraction can
    // hold comes from a folded or broken parameterization (or non-finite
    // parameters): it gives no candidate rather than an endless loop.
    constexpr double max_box_cells = 1e9;
    std::array<std::uint64_t, 3> counts{};
    double nb_box_cells = 1;
    for (local_index_t d = 0; d < 3; ++d) {
        const double extent = box.max()[d] - box.min()[d];
        nb_box_cells *= extent;
        if (!(extent >= 0) || !(nb_box_cells <= max_box_cells)) return {};
        counts[d] = static_cast<std::uint64_t>(extent);
    }
    const auto tetrahedron = tetrahedron_of(corner_parameters);
    std::vector<Point<3>> centres;
    for (std::uint64_t i = 0; i < counts[0]; ++i) {
        const double x = box.min()[0] + static_cast<double>(i);
        for (std::uint64_t j = 0; j < counts[1]; ++j) {
            const double y = box.min()[1] + static_cast<double>(j);
            for (std::uint64_t k = 0; k < counts[2]; ++k) {
                const double z = box.min()[2] + static_cast<double>(k);
                const Point<3> centre{{x + 0.5, y + 0.5, z + 0.5}};
                if (point_tetrahedron_distance(centre, tetrahedron).distance <=
                    inside_tolerance) {
                    centres.push_back(centre);
                }
            }
        }
    }
    return centres;
}

HexSet build_cell_hexes(const FrameField& field, const CellHexOptions& options) {
    return CellHexBuilder{field, options}.build();
}

}  // namespace ostra::detail
