#pragma once

#include <array>
#include <vector>

#include "common/export.h"
#include "platform/core/mesh/cell_descriptor.h"
#include "platform/core/model/brep.h"

namespace ostra {

// Smallest, mean and spread of one measure over a set of elements.
struct QualityMeasure {
    index_t nb_elements{0};
    // Both 0 when there is no element.
    double minimum{0};
    double mean{0};
    // Element counts per bin of equal width over [-1, 1]; a value of 1
    // falls in the last bin.
    std::array<index_t, 20> histogram{};

    void add(double value);
    // Divides the sum of the values added into their mean.
    void finish();

private:
    double sum_{0};
};

// The figures that tell how good a hex-dominant mesh is, over all blocks.
struct MeshQualityReport {
    // Polyhedra by CellType (tetrahedron, pyramid, prism, hexahedron).
    std::array<index_t, 4> nb_polyhedra{};
    std::array<double, 4> volumes{};
    // Surface polygons with 3, 4 and more vertices.
    std::array<index_t, 3> nb_polygons{};
    double volume{0};
    // Hexahedra's share of the polyhedra and of the volume, 0 without any.
    double hexahedra_count_share{0};
    double hexahedra_volume_share{0};
    // Scaled Jacobian: over the corners where three edges meet, the smallest
    // determinant of the three unit edge vectors (1 for a cube, negative when
    // inverted there). Pyramids use their four base corners, scaled by
    // sqrt(2) and capped at 1 so that the pyramid of equilateral triangles
    // scores 1.
    QualityMeasure hexahedron_scaled_jacobian;
    QualityMeasure pyramid_scaled_jacobian;
    // 3 r / R: three times the inradius over the circumradius, signed by the
    // orientation: 1 for the regular tetrahedron, 0 for a flat one.
    QualityMeasure tetrahedron_quality;
    // Polyhedra with a corner tetrahedron (a corner and the three vertices
    // its edges lead to; the tetrahedron itself) that is not positively
    // oriented, decided exactly: inverted or flat somewhere.
    index_t nb_inverted_polyhedra{0};
    // Conformity, with facets compared through their unique vertices, over
    // all blocks: facets of more than two polyhedra; facets of one polyhedron
    // that no surface polygon covers (holes, or non-conforming contacts);
    // quadrangles (polyhedron facets of one polyhedron, or surface polygons
    // that are no polyhedron facet) whose two halves along a diagonal are
    // triangular facets of polyhedra.
    index_t nb_facets_shared_by_more_than_two{0};
    index_t nb_open_facets{0};
    index_t nb_quadrangles_against_triangles{0};

    struct NamedMeasure {
        // For files ("hexahedron_scaled_jacobian") and for people.
        const char* key;
        const char* title;
        const QualityMeasure& measure;
    };
    // The three measures above, in that order.
    std::array<NamedMeasure, 3> measures() const {
        return {{{"hexahedron_scaled_jacobian", "Hexahedra, scaled Jacobian",
                  hexahedron_scaled_jacobian},
                 {"pyramid_scaled_jacobian", "Pyramids, scaled Jacobian",
                  pyramid_scaled_jacobian},
                 {"tetrahedron_quality", "Tetrahedra, 3 r / R",
                  tetrahedron_quality}}};
    }
};

OSTRA_HYBRID_API MeshQualityReport mesh_quality(const BRep& model);

// The measures of one polyhedron of a mesh, for scripts and tests.
OSTRA_HYBRID_API double scaled_jacobian(const SolidMesh<3>& mesh, index_t polyhedron);
OSTRA_HYBRID_API double tetrahedron_quality(const SolidMesh<3>& mesh,
                                            index_t tetrahedron);
OSTRA_HYBRID_API bool is_inverted(const SolidMesh<3>& mesh, index_t polyhedron);

}  // namespace ostra
