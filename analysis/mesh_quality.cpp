/*
 * Builds the mesh quality report of a boundary representation. mesh_quality walks every polyhedron
 * of every block, adding its count, volume, inversion test and shape measure into the report, then
 * counts surface polygons by size. The measures gather in QualityMeasure, whose finish must run
 * after the last add to set the mean. The scaled Jacobian and the inversion test both walk the
 * per-type corner tetrahedra given by corners_of. Conformity is counted last by ConformityCount,
 * which keys every polyhedron facet and surface polygon by their sorted model-wide vertex
 * identities and compares how often each key is used.
 */
#include "analysis/mesh_quality.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <cmath>

#include "platform/core/geometry/corner_jacobian.h"
#include "platform/core/geometry/orientation_predicates.h"

namespace ostra {
namespace {

using Corners = absl::Span<const std::array<local_index_t, 4>>;

// Each corner with the three vertices its edges lead to, in the order that
// makes a positively oriented cell give a positive determinant.
constexpr std::array<std::array<local_index_t, 4>, 1> tetrahedron_corners{{{0, 1, 2, 3}}};
// For each prism vertex: its two neighbours on its own triangle, then the vertex across its
// vertical edge. The top corners (3, 4, 5) list their triangle neighbours in the reverse turn of
// the bottom ones, e.g. {3, 5, 4, 0} against {0, 1, 2, 3}.
constexpr std::array<std::array<local_index_t, 4>, 6> prism_corners{
    {{0, 1, 2, 3}, {1, 2, 0, 4}, {2, 0, 1, 5}, {3, 5, 4, 0}, {4, 3, 5, 1}, {5, 4, 3, 2}}};

// Hexahedra, and any value outside the four listed, reach the return after the switch, so every
// path returns a corner list.
Corners corners_of(CellType type) {
    switch (type) {
        case CellType::tetrahedron:
            return tetrahedron_corners;
        case CellType::pyramid:
            return PYRAMID_CORNER_TETRAHEDRA;
        case CellType::prism:
            return prism_corners;
        case CellType::hexahedron:
            break;
    }
    return HEXAHEDRON_CORNER_TETRAHEDRA;
}

using Vec = std::array<double, 3>;

Vec difference(const Point<3>& to, const Point<3>& from) {
    return {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
}
double dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
            a[0] * b[1] - a[1] * b[0]};
}
double norm(const Vec& a) {
    return std::sqrt(dot(a, a));
}

// The entries of corner are local positions in the polyhedron's vertex list; they are turned into
// mesh vertices, then points, before the scaled determinant is taken.
double corner_jacobian(const SolidMesh<3>& mesh, absl::Span<const index_t> vertices,
                       const std::array<local_index_t, 4>& corner) {
    return scaled_corner_jacobian(
        mesh.point(vertices[corner[0]]), mesh.point(vertices[corner[1]]),
        mesh.point(vertices[corner[2]]), mesh.point(vertices[corner[3]]));
}

// Polyhedron facets compared by their vertices' model-wide identity: the
// unique vertex, or a number of its own for a vertex bound to none.
using FacetKey = std::array<index_t, 4>;

// Sorting makes the key independent of the starting vertex and the direction of travel, so the
// polyhedra on both sides of a facet produce the same key. Unused slots stay NO_ID after the
// sorted part: triangle {7, 2, 5} gives {2, 5, 7, NO_ID}. Only the first four vertices of a larger
// facet enter the key.
FacetKey facet_key(absl::Span<const index_t> vertices) {
    FacetKey key{NO_ID, NO_ID, NO_ID, NO_ID};
    const auto size = std::min<std::size_t>(vertices.size(), key.size());
    std::copy_n(vertices.begin(), size, key.begin());
    std::sort(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(size));
    return key;
}

// The constructor does all the gathering, surfaces first and then blocks, and fill only reads the
// gathered counts and adds into the report's three conformity counters.
class ConformityCount {
public:
    explicit ConformityCount(const BRep& model) : model_(model) {
        // Identities of vertices bound to no unique vertex start at nb_unique_vertices, above the
        // unique vertex numbers, and grow across all components.
        next_free_identity_ = model.nb_unique_vertices();
        for (const auto& surface : model.surfaces()) add_surface(surface);
        for (const auto& block : model.blocks()) add_block(block);
    }

    // A key used by three or more polyhedron facets counts as over-shared. A key used once counts
    // as open unless a surface triangle or quadrangle has the same key.
    void fill(MeshQualityReport& report) const {
        for (const auto& [key, nb_uses] : facet_uses_) {
            if (nb_uses > 2) ++report.nb_facets_shared_by_more_than_two;
            if (nb_uses == 1 && !surface_polygons_.contains(key)) ++report.nb_open_facets;
        }
        for (const auto& quadrangle : quadrangles_) {
            // Only a quadrangle facet of a single polyhedron is tested. If both halves along one
            // diagonal are triangle facets of blocks, the neighbouring cell meets it as two
            // triangles.
            if (facet_uses_.at(facet_key(quadrangle)) == 1 &&
                covered_by_triangles(quadrangle)) {
                ++report.nb_quadrangles_against_triangles;
            }
        }
        // A surface quadrangle laid over two triangles of the blocks.
        for (const auto& quadrangle : surface_quadrangles_) {
            // Surface quadrangles that are themselves polyhedron facets are skipped here, since
            // the loop above already judged them.
            if (!facet_uses_.contains(facet_key(quadrangle)) &&
                covered_by_triangles(quadrangle)) {
                ++report.nb_quadrangles_against_triangles;
            }
        }
    }

private:
    // Maps each local vertex to its unique vertex, or else to a fresh number that is never handed
    // out twice. An unbound vertex therefore matches no vertex of another component.
    template <typename Component>
    std::vector<index_t> identities(const Component& component) {
        std::vector<index_t> result(component.mesh().nb_vertices());
        for (index_t vertex = 0; vertex < result.size(); ++vertex) {
            const auto unique = model_.unique_vertex({component.component_id(), vertex});
            result[vertex] = unique != NO_ID ? unique : next_free_identity_++;
        }
        return result;
    }

    void add_surface(const Surface3D& surface) {
        const auto identity = identities(surface);
        for (index_t polygon = 0; polygon < surface.mesh().nb_polygons(); ++polygon) {
            const auto vertices = surface.mesh().polygon_vertices(polygon);
            // Polygons of more than four vertices are left out of both the key set and the
            // quadrangle list.
            if (vertices.size() > 4) continue;
            const auto mapped_vertices = mapped(vertices, identity);
            surface_polygons_.insert(facet_key(mapped_vertices));
            if (vertices.size() == 4) {
                surface_quadrangles_.push_back({mapped_vertices[0], mapped_vertices[1],
                                                mapped_vertices[2], mapped_vertices[3]});
            }
        }
    }

    void add_block(const Block3D& block) {
        const auto identity = identities(block);
        const auto& mesh = block.mesh();
        for (index_t polyhedron = 0; polyhedron < mesh.nb_polyhedra(); ++polyhedron) {
            for (const auto& facet : mesh.polyhedron_facets_vertices(polyhedron)) {
                const auto vertices = mapped(facet, identity);
                const auto key = facet_key(vertices);
                // Each polyhedron on a side of a facet increments the same key, so a conforming
                // interior facet ends at 2 and a boundary facet at 1.
                ++facet_uses_[key];
                if (vertices.size() == 4) {
                    quadrangles_.push_back(
                        {vertices[0], vertices[1], vertices[2], vertices[3]});
                }
            }
        }
    }

    // Turns local vertex indices into identities. The four inline slots hold a triangle or
    // quadrangle without heap allocation.
    static absl::InlinedVector<index_t, 4> mapped(absl::Span<const index_t> vertices,
                                                  const std::vector<index_t>& identity) {
        absl::InlinedVector<index_t, 4> result;
        for (const auto vertex : vertices) result.push_back(identity[vertex]);
        return result;
    }

    bool has_facet(std::initializer_list<index_t> vertices) const {
        return facet_uses_.contains(facet_key(vertices));
    }

    // Quadrangle q0 q1 q2 q3 splits along q0–q2 into {q0,q1,q2} and {q0,q2,q3}, or along q1–q3
    // into {q0,q1,q3} and {q1,q2,q3}. Either pair found among block facets counts, whatever the
    // triangles' orientation, since keys are sorted.
    bool covered_by_triangles(const std::array<index_t, 4>& q) const {
        return (has_facet({q[0], q[1], q[2]}) && has_facet({q[0], q[2], q[3]})) ||
               (has_facet({q[0], q[1], q[3]}) && has_facet({q[1], q[2], q[3]}));
    }

    const BRep& model_;
    index_t next_free_identity_{0};
    // Number of block polyhedron facets per key, over all blocks together.
    absl::flat_hash_map<FacetKey, index_t> facet_uses_;
    // Keys of surface triangles and quadrangles, which keep a once-used polyhedron facet from
    // counting as open.
    absl::flat_hash_set<FacetKey> surface_polygons_;
    std::vector<std::array<index_t, 4>> surface_quadrangles_;
    // Every quadrangular polyhedron facet, in polyhedron order.
    std::vector<std::array<index_t, 4>> quadrangles_;
};

// The CellType value indexes the report's four-entry arrays. Prisms get counts, volume and the
// inversion test but no shape measure.
void add_polyhedron(const SolidMesh<3>& mesh, index_t polyhedron,
                    MeshQualityReport& report) {
    const auto type = mesh.polyhedron_type(polyhedron);
    const auto index = static_cast<std::size_t>(type);
    const double volume = mesh.polyhedron_volume(polyhedron);
    ++report.nb_polyhedra[index];
    report.volumes[index] += volume;
    report.volume += volume;
    if (is_inverted(mesh, polyhedron)) ++report.nb_inverted_polyhedra;
    if (type == CellType::hexahedron) {
        report.hexahedron_scaled_jacobian.add(scaled_jacobian(mesh, polyhedron));
    } else if (type == CellType::pyramid) {
        report.pyramid_scaled_jacobian.add(scaled_jacobian(mesh, polyhedron));
    } else if (type == CellType::tetrahedron) {
        report.tetrahedron_quality.add(tetrahedron_quality(mesh, polyhedron));
    }
}

}  // namespace

void QualityMeasure::add(double value) {
    // The first value sets the minimum outright, so the default 0 never takes part in the
    // comparison.
    minimum = nb_elements == 0 ? value : std::min(minimum, value);
    ++nb_elements;
    sum_ += value;
    const auto bins = static_cast<double>(histogram.size());
    // A value that is not a number (from coordinates that are not) counts in
    // the lowest bin.
    const double position = std::isnan(value) ? 0. : (value + 1.) / 2. * bins;
    const auto bin = static_cast<std::size_t>(std::clamp(position, 0., bins - 1.));
    ++histogram[bin];
}

void QualityMeasure::finish() {
    // Must run after the last add, or mean keeps its earlier value; it is 0 when nothing was
    // added.
    mean = nb_elements == 0 ? 0. : sum_ / nb_elements;
}

// The result starts at 1, the best score, and falls to the smallest corner determinant. For a
// pyramid that minimum is multiplied by sqrt(2) and capped at 1, e.g. 0.5 becomes about 0.707.
double scaled_jacobian(const SolidMesh<3>& mesh, index_t polyhedron) {
    const auto type = mesh.polyhedron_type(polyhedron);
    const auto vertices = mesh.polyhedron_vertices(polyhedron);
    double smallest = 1.;
    for (const auto& corner : corners_of(type)) {
        smallest = std::min(smallest, corner_jacobian(mesh, vertices, corner));
    }
    return type == CellType::pyramid ? std::min(1., smallest * std::sqrt(2.)) : smallest;
}

double tetrahedron_quality(const SolidMesh<3>& mesh, index_t tetrahedron) {
    const auto vertices = mesh.polyhedron_vertices(tetrahedron);
    const auto& origin = mesh.point(vertices[0]);
    const Vec a = difference(mesh.point(vertices[1]), origin);
    const Vec b = difference(mesh.point(vertices[2]), origin);
    const Vec c = difference(mesh.point(vertices[3]), origin);
    // With a, b and c the edges from vertex 0, this triple product is six times the signed volume.
    // It is positive for a positively oriented tetrahedron.
    const double six_volume = dot(cross(a, b), c);
    const Vec bc = difference(mesh.point(vertices[2]), mesh.point(vertices[1]));
    const Vec bd = difference(mesh.point(vertices[3]), mesh.point(vertices[1]));
    // Each cross product norm is twice a face area: three faces meet at vertex 0, and the fourth
    // uses the edges from vertex 1.
    const double twice_area =
        norm(cross(a, b)) + norm(cross(b, c)) + norm(cross(c, a)) + norm(cross(bc, bd));
    // r = 3V / A and R = |a²(b×c) + b²(c×a) + c²(a×b)| / 12V.
    const Vec bxc = cross(b, c);
    const Vec cxa = cross(c, a);
    const Vec axb = cross(a, b);
    Vec sum;
    for (int axis = 0; axis < 3; ++axis) {
        sum[axis] = dot(a, a) * bxc[axis] + dot(b, b) * cxa[axis] + dot(c, c) * axb[axis];
    }
    const double denominator = twice_area * norm(sum);
    // Coincident points or zero face areas give a zero denominator; 0, the flat score, is returned
    // instead of a division.
    if (denominator == 0.) return 0.;
    // 3 r / R = 3 (six_volume / twice_area) (2 |six_volume|) / |sum|.
    return 6. * six_volume * std::abs(six_volume) / denominator;
}

// Each corner tetrahedron is tested with the exact orient3d predicate. A zero (flat) or negative
// sign on any corner is enough, and the loop stops there.
bool is_inverted(const SolidMesh<3>& mesh, index_t polyhedron) {
    const auto vertices = mesh.polyhedron_vertices(polyhedron);
    for (const auto& corner : corners_of(mesh.polyhedron_type(polyhedron))) {
        if (orient3d(mesh.point(vertices[corner[0]]), mesh.point(vertices[corner[1]]),
                     mesh.point(vertices[corner[2]]),
                     mesh.point(vertices[corner[3]])) != Sign::positive) {
            return true;
        }
    }
    return false;
}

MeshQualityReport mesh_quality(const BRep& model) {
    MeshQualityReport report;
    for (const auto& block : model.blocks()) {
        const auto& mesh = block.mesh();
        for (index_t polyhedron = 0; polyhedron < mesh.nb_polyhedra(); ++polyhedron) {
            add_polyhedron(mesh, polyhedron, report);
        }
    }
    for (const auto& surface : model.surfaces()) {
        for (index_t polygon = 0; polygon < surface.mesh().nb_polygons(); ++polygon) {
            const auto size = surface.mesh().nb_polygon_vertices(polygon);
            // The index is the vertex count minus 3: triangles 0, quadrangles 1, and five or more
            // vertices 2 through the min.
            ++report.nb_polygons[std::min<std::size_t>(size, 5) - 3];
        }
    }
    // Means are set only now, once every polyhedron has been added.
    report.hexahedron_scaled_jacobian.finish();
    report.pyramid_scaled_jacobian.finish();
    report.tetrahedron_quality.finish();
    const auto hexahedron = static_cast<std::size_t>(CellType::hexahedron);
    index_t nb_polyhedra = 0;
    for (const auto count : report.nb_polyhedra) nb_polyhedra += count;
    // Both shares stay 0 for a model without polyhedra or with zero total volume, instead of
    // dividing by zero.
    if (nb_polyhedra > 0) {
        report.hexahedra_count_share =
            static_cast<double>(report.nb_polyhedra[hexahedron]) / nb_polyhedra;
    }
    if (report.volume != 0.) {
        report.hexahedra_volume_share = report.volumes[hexahedron] / report.volume;
    }
    // Conformity comes last; the temporary ConformityCount only adds its three counters into the
    // finished report.
    ConformityCount{model}.fill(report);
    return report;
}

}  // namespace ostra
