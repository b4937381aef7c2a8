/*
 * Turns a set of hexahedra into a BRep whose blocks, corners, lines and surfaces copy the input
 * model's components. Hexahedron vertex indices become unique vertex indices. Each block's
 * vertices are pulled onto that input block's tetrahedra, and per-component host mappings record
 * which input tetrahedron, edge or triangle each new vertex was placed on. Corners, then lines,
 * then surfaces are filled from the block unique vertices near input features, and each stage
 * reads the bindings made by the previous one, so build must run its steps in its order. Surface
 * quadrangles are oriented from those host mappings, and update_points finally writes component
 * points into the unique vertices.
 */
#include "frame_field/hexes_to_brep.h"

#include <algorithm>

#include <absl/container/flat_hash_set.h>

#include "frame_field/ostra_hybrid_frame_field_exception.h"
#include "platform/core/geometry/ellipse.h"
#include "platform/core/geometry/nn_search.h"
#include "platform/core/geometry/point_segment_distance.h"
#include "platform/core/geometry/point_tetrahedron_distance.h"
#include "platform/core/geometry/point_triangle_distance.h"
#include "platform/core/mesh/edged_curve_builder.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/core/mesh/mesh_anisotropic_distance.h"
#include "platform/core/mesh/point_set_builder.h"
#include "platform/core/mesh/polygonal_surface.h"
#include "platform/core/mesh/surface_mesh_builder.h"
#include "platform/core/mesh/tetrahedral_solid.h"
#include "platform/core/mesh/triangulated_surface.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/helpers/aabb_model_helpers.h"
#include "platform/core/model/helpers/component_mesh_vertex_tuples.h"

namespace ostra::detail {
namespace {

// Anisotropic distances up to this (in tolerance-frame units) make a feature
// candidate.
constexpr double candidate_distance = 1.;

// One nearest input element for a query point: component is the input component's id, element its
// mesh element index, point the Euclidean projection onto that element, and distance the
// anisotropic distance, never above candidate_distance.
struct Candidate {
    uuid component;
    Point<3> point;
    index_t element;
    double distance;
};

// The key of a quadrangle whatever its first vertex and orientation.
std::array<index_t, 4> quadrangle_key(std::array<index_t, 4> vertices) {
    // Putting the smallest index first, then reversing the last three when needed so that
    // vertices[1] < vertices[3], maps all eight readings of a quadrangle with distinct indices to
    // one array; e.g. {5,2,7,3} rotates to {2,7,3,5}, and since 5 < 7 it becomes {2,5,3,7}, the
    // same key as the reversed {3,7,2,5}.
    std::rotate(vertices.begin(), std::min_element(vertices.begin(), vertices.end()),
                vertices.end());
    if (vertices[3] < vertices[1]) std::reverse(vertices.begin() + 1, vertices.end());
    return vertices;
}

class HexesToBRep {
public:
    // Members are built in declaration order, so builder_ binds to elements_.brep only after that
    // model exists.
    explicit HexesToBRep(const FrameField& field)
        : input_(field.brep()),
          builder_(elements_.brep),
          tolerance_(field.frame(0).rescale(0.2)) {
        // copy_components creates the element components matching the input ones and returns the
        // id mapping that element_of and input_of read.
        elements_.component_mapping = builder_.copy_components(input_);
        // operator[] creates an empty host mapping per element block, surface and line, so later
        // at() calls find an entry even for components that receive no vertex.
        for (const auto& block : elements_.brep.blocks())
            elements_.block_host_mappings[block.id()];
        for (const auto& surface : elements_.brep.surfaces()) {
            elements_.surface_host_mappings[surface.id()];
        }
        for (const auto& line : elements_.brep.lines())
            elements_.line_host_mappings[line.id()];
    }

    // Corners are matched before lines because build_line_vertices routes corner vertices through
    // add_corner_line_vertices; line edges need the line vertices; surface vertices check the line
    // bindings in the same way.
    ExtractedElements build(HexSet set) {
        // Unique vertex i stands for hexahedron vertex i, which build_block relies on when binding
        // block vertices.
        builder_.create_unique_vertices(set.hexes->nb_vertices());
        for (const auto& block : input_.blocks()) build_block(block, set);
        // The hexahedra are released once the blocks are built; every later step reads only the
        // element model and the input.
        set.hexes.reset();
        build_corners();
        build_line_vertices();
        build_line_edges();
        // The element surface meshes are replaced with empty polygonal surfaces so that
        // add_polygon can create quadrangles in them.
        for (const auto& surface : elements_.brep.surfaces()) {
            builder_.update_surface_mesh(surface, PolygonalSurface<3>::create());
        }
        // These trees index the input surfaces' meshes, so candidate elements and surface host
        // mappings refer to input triangles.
        const auto trees = create_surface_meshes_aabb_trees(input_);
        build_surface_vertices(trees);
        build_surface_polygons(trees);
        update_points();
        return std::move(elements_);
    }

private:
    // Translates between input and element component ids through the mapping made by
    // copy_components, looked up by type name.
    const uuid& element_of(std::string_view type, const uuid& input) const {
        return elements_.component_mapping.mapping(type).in_to_out(input);
    }
    const uuid& input_of(std::string_view type, const uuid& element) const {
        return elements_.component_mapping.mapping(type).out_to_in(element);
    }

    void build_block(const Block3D& input_block, const HexSet& set) {
        const auto& element_id = element_of("Block", input_block.id());
        const auto& element = elements_.brep.block(element_id);
        // Every element block gets an empty hybrid mesh, including blocks with no hexahedra,
        // because this runs before the early return.
        builder_.update_block_mesh(element, HybridSolid<3>::create());
        auto& hosts = elements_.block_host_mappings.at(element_id);
        // A block with no hexahedron mapped to it keeps that empty mesh.
        if (!set.hex_blocks.has_mapping_output(input_block.id())) return;
        auto mesh_builder = HybridSolidBuilder<3>::create(dynamic_cast<HybridSolid<3>&>(
            builder_.modifiable_block(element_id).modifiable_mesh()));
        const auto& tetrahedra =
            dynamic_cast<const TetrahedralSolid<3>&>(input_block.mesh());
        const auto tree = create_aabb_tree(tetrahedra);
        const auto& hexes = *set.hexes;
        // block_vertex maps a hexahedron vertex to this block's vertex, so the block's hexahedra
        // share vertices; a hexahedron vertex used by two blocks gets one vertex in each, both
        // bound to the same unique vertex.
        absl::flat_hash_map<index_t, index_t> block_vertex;
        for (const auto hexahedron : set.hex_blocks.out_to_in(input_block.id())) {
            std::array<index_t, 8> corners{};
            for (local_index_t k = 0; k < 8; ++k) {
                const auto vertex = hexes.polyhedron_vertex({hexahedron, k});
                auto [found, added] = block_vertex.try_emplace(vertex, NO_ID);
                if (added) {
                    const auto& point = hexes.point(vertex);
                    // The closest point on the nearest tetrahedron becomes the vertex position; if
                    // the tree yields no element, the hexahedron point is kept and no host is
                    // recorded.
                    const auto nearest = tree.closest_element_box(
                        point, [&tetrahedra](const Point<3>& query, index_t t) {
                            const auto distance = point_tetrahedron_distance(
                                query, tetrahedra.tetrahedron(t));
                            return std::pair{distance.distance, distance.closest_point};
                        });
                    found->second = mesh_builder->create_point(
                        nearest.element == NO_ID ? point : nearest.nearest_point);
                    builder_.set_unique_vertex({element.component_id(), found->second},
                                               vertex);
                    // The host mapping links the block vertex to the input tetrahedron it was
                    // projected on.
                    if (nearest.element != NO_ID)
                        hosts.map(found->second, nearest.element);
                }
                corners[k] = found->second;
            }
            mesh_builder->create_hexahedron(corners);
        }
        // Adjacencies are computed once, after all of the block's hexahedra exist.
        mesh_builder->compute_polyhedron_adjacencies();
    }

    // Calls visit(unique vertex, point) once per unique vertex of the element
    // blocks' vertices, in the order met.
    template <typename Visit>
    void for_each_block_unique_vertex(const Visit& visit) const {
        // handled is indexed by unique vertex, so the first block vertex met supplies the point; a
        // vertex shared by two blocks is visited with its projection into the first block listed.
        std::vector<bool> handled(elements_.brep.nb_unique_vertices(), false);
        for (const auto& block : elements_.brep.blocks()) {
            const auto& mesh = block.mesh();
            for (index_t v = 0; v < mesh.nb_vertices(); ++v) {
                const auto unique =
                    elements_.brep.unique_vertex({block.component_id(), v});
                if (handled[unique]) continue;
                handled[unique] = true;
                visit(unique, mesh.point(v));
            }
        }
    }

    void build_corners() {
        std::vector<const Corner3D*> corners;
        std::vector<Point<3>> points;
        // Corners without a vertex are skipped, and points[i] stays aligned with corners[i] so
        // that search indices map back to corners.
        for (const auto& corner : input_.corners()) {
            if (corner.mesh().nb_vertices() == 0) continue;
            corners.push_back(&corner);
            points.push_back(corner.mesh().point(0));
        }
        const NNSearch<3> search{points};
        for_each_block_unique_vertex([&](index_t unique, const Point<3>& point) {
            // Of the input corners within the tolerance frame of the point, the first that
            // frame_neighbors returns is used; a vertex with none is bound to no corner.
            const auto near = search.frame_neighbors(point, tolerance_);
            if (near.empty()) return;
            const auto& corner = *corners[near.front()];
            const auto& element_id = element_of("Corner", corner.id());
            auto mesh_builder = PointSetBuilder<3>::create(
                builder_.modifiable_corner(element_id).modifiable_mesh());
            const auto& corner_point = corner.mesh().point(0);
            // An element corner holds at most one vertex; a second unique vertex matched to the
            // same corner would not get index 0 and raises the exception.
            if (mesh_builder->create_point(corner_point) != 0) {
                throw OstraHybridFrameFieldException{
                    corner_point, 1,
                    "[HexesToBRep::build_corners] Corner found several times"};
            }
            // Binding the corner's vertex 0 to the unique vertex is how build_line_vertices later
            // recognises corner vertices.
            builder_.set_unique_vertex(
                {elements_.brep.corner(element_id).component_id(), 0}, unique);
        });
    }

    // Creates a vertex at `point` in the element component and binds it.
    template <typename Builder, typename Component>
    index_t create_bound_vertex(Component& component, const Point<3>& point,
                                index_t unique) {
        const auto vertex =
            Builder::create(component.modifiable_mesh())->create_point(point);
        builder_.set_unique_vertex({component.component_id(), vertex}, unique);
        return vertex;
    }

    // Per component of the trees whose box meets the ellipse around `point`,
    // its element nearest to `point` in the tolerance frame's metric, if near
    // enough; sorted by distance.
    template <typename Distance, typename Projection>
    std::vector<Candidate> candidates(const ComponentMeshesAABBTrees& trees,
                                      const Point<3>& point, const Distance& distance,
                                      const Projection& projection) const {
        // The coordinate system centred on point with the tolerance frame supplies the anisotropic
        // metric for distance, and the ellipse's bounding box pre-filters components and elements
        // by box overlap.
        const CoordinateSystem<3> system{point, tolerance_};
        const auto box = Ellipse<3>{point, tolerance_}.bounding_box();
        std::vector<Candidate> result;
        trees.components_tree.compute_bbox_element_bbox_intersections(
            box, [&](index_t c) {
                // best starts at the cutoff, so only elements at distance at most
                // candidate_distance (1) can be kept.
                Candidate best{trees.components[c], point, NO_ID, candidate_distance};
                trees.mesh_trees[c].compute_bbox_element_bbox_intersections(
                    box, [&](index_t e) {
                        const double d = distance(c, system, point, e);
                        // The first element at or below the cutoff is taken, and later ones
                        // replace it only if strictly closer, so among equal distances the first
                        // visited wins; e.g. distances 0.8, 0.5, 0.5 keep the second element.
                        if (d <= best.distance &&
                            (best.element == NO_ID || d < best.distance)) {
                            best.element = e;
                            best.distance = d;
                        }
                    });
                // A component with no element within the cutoff adds no candidate.
                if (best.element == NO_ID) return;
                // The reported point is the Euclidean projection onto the chosen element, not the
                // anisotropic closest point.
                best.point = projection(c, point, best.element);
                result.push_back(best);
            });
        // stable_sort keeps the visit order of components at equal distance, so found.front() does
        // not depend on the sort.
        std::stable_sort(result.begin(), result.end(),
                         [](const Candidate& a, const Candidate& b) {
                             return a.distance < b.distance;
                         });
        return result;
    }

    void build_line_vertices() {
        const auto trees = create_line_meshes_aabb_trees(input_);
        const auto line_mesh = [&](index_t c) -> const EdgedCurve<3>& {
            return input_.line(trees.components[c]).mesh();
        };
        for_each_block_unique_vertex([&](index_t unique, const Point<3>& point) {
            // Unique vertices already on an element corner skip the search; they are placed at the
            // corner on every line through it.
            if (elements_.brep.has_component_mesh_vertices(unique,
                                                           ComponentType::corner())) {
                add_corner_line_vertices(unique);
                return;
            }
            const auto found = candidates(
                trees, point,
                [&](index_t c, const CoordinateSystem<3>& system, const Point<3>& q,
                    index_t e) {
                    return AnisotropicDistanceToCurveEdge{line_mesh(c), system}(q, e);
                },
                [&](index_t c, const Point<3>& q, index_t e) {
                    return point_segment_projection(q, line_mesh(c).segment(e));
                });
            // Only the nearest line gets a vertex, and vertices with no line within the cutoff
            // stay off all lines.
            if (found.empty()) return;
            const auto& best = found.front();
            const auto& element_id = element_of("Line", best.component);
            const auto vertex = create_bound_vertex<EdgedCurveBuilder<3>>(
                builder_.modifiable_line(element_id), best.point, unique);
            // The line host mapping records the input edge the vertex was projected on.
            elements_.line_host_mappings.at(element_id).map(vertex, best.element);
        });
    }

    // A unique vertex on an element corner gets a vertex at the corner on
    // every element line standing for an input line through the corner.
    void add_corner_line_vertices(index_t unique) {
        // build_corners binds each unique vertex to at most one corner, so front() is that corner.
        const auto element_corner =
            elements_.brep.component_mesh_vertices(unique, ComponentType::corner())
                .front();
        const auto& corner =
            input_.corner(input_of("Corner", element_corner.component_id.id()));
        // The unique vertex of the input corner lists every input line vertex at that corner, and
        // one element line vertex is created per entry, with no host mapping.
        const auto corner_unique = input_.unique_vertex({corner.component_id(), 0});
        for (const auto& on_line :
             input_.component_mesh_vertices(corner_unique, ComponentType::line())) {
            create_bound_vertex<EdgedCurveBuilder<3>>(
                builder_.modifiable_line(element_of("Line", on_line.component_id.id())),
                corner.mesh().point(0), unique);
        }
    }

    void build_line_edges() {
        // seen holds each block edge as an ordered pair of unique vertices, so an edge shared by
        // several blocks creates line edges only once.
        absl::flat_hash_set<std::pair<index_t, index_t>> seen;
        for (const auto& block : elements_.brep.blocks()) {
            const auto& mesh = block.mesh();
            mesh.enable_edges();
            const auto& edges = mesh.edges();
            for (index_t e = 0; e < edges.nb_edges(); ++e) {
                const auto [va, vb] = edges.edge_vertices(e);
                const auto a = elements_.brep.unique_vertex({block.component_id(), va});
                const auto b = elements_.brep.unique_vertex({block.component_id(), vb});
                if (!seen.emplace(std::min(a, b), std::max(a, b)).second) continue;
                // Pairs the vertices of a and b that lie on the same element line; each pair
                // becomes an edge of that line, so an edge appears only where both ends were
                // placed on that line.
                const auto pairs = component_mesh_vertex_pairs(
                    elements_.brep.component_mesh_vertices(a),
                    elements_.brep.component_mesh_vertices(b), ComponentType::line());
                for (const auto& [line, line_pairs] : pairs) {
                    auto edge_builder = EdgedCurveBuilder<3>::create(
                        builder_.modifiable_line(line).modifiable_mesh());
                    for (const auto& pair : line_pairs)
                        edge_builder->create_edge(pair[0], pair[1]);
                }
            }
        }
    }

    void build_surface_vertices(const ComponentMeshesAABBTrees& trees) {
        const auto surface_mesh = [&](index_t c) -> const TriangulatedSurface<3>& {
            return dynamic_cast<const TriangulatedSurface<3>&>(
                input_.surface(trees.components[c]).mesh());
        };
        for_each_block_unique_vertex([&](index_t unique, const Point<3>& point) {
            // Vertices already on an element line are copied to the surfaces around their lines
            // instead of searched, which also covers corner vertices that received line vertices.
            if (elements_.brep.has_component_mesh_vertices(unique,
                                                           ComponentType::line())) {
                add_line_surface_vertices(unique);
                return;
            }
            const auto found = candidates(
                trees, point,
                [&](index_t c, const CoordinateSystem<3>& system, const Point<3>& q,
                    index_t t) {
                    return AnisotropicDistanceToSurfaceTriangle{surface_mesh(c), system}(
                        q, t);
                },
                [&](index_t c, const Point<3>& q, index_t t) {
                    return point_triangle_projection(q, surface_mesh(c).triangle(t));
                });
            // As for lines, only the nearest surface gets the vertex, and its host mapping records
            // the input triangle.
            if (found.empty()) return;
            const auto& best = found.front();
            const auto& element_id = element_of("Surface", best.component);
            const auto vertex = create_bound_vertex<SurfaceMeshBuilder<3>>(
                builder_.modifiable_surface(element_id), best.point, unique);
            elements_.surface_host_mappings.at(element_id).map(vertex, best.element);
        });
    }

    // A unique vertex on element lines gets a vertex, at its point on the last
    // of those lines, on every element surface standing for an input surface
    // that the lines bound or lie in.
    void add_line_surface_vertices(index_t unique) {
        std::vector<uuid> surfaces;
        Point<3> point;
        for (const auto& on_line :
             elements_.brep.component_mesh_vertices(unique, ComponentType::line())) {
            // point is overwritten for each line, so the last line's point is used; several lines
            // hold one unique vertex only at a corner, where all sit at the corner point.
            point = elements_.brep.line(on_line.component_id.id())
                        .mesh()
                        .point(on_line.vertex);
            const auto& line = input_.line(input_of("Line", on_line.component_id.id()));
            // gather keeps the surface list free of repeats, so a surface that both bounds and
            // embeds the lines, or is shared by two lines, gets one vertex.
            const auto gather = [&surfaces](const Surface3D& surface) {
                if (std::find(surfaces.begin(), surfaces.end(), surface.id()) ==
                    surfaces.end()) {
                    surfaces.push_back(surface.id());
                }
            };
            for (const auto& surface : input_.incidences(line)) gather(surface);
            for (const auto& surface : input_.embedding_surfaces(line)) gather(surface);
        }
        // These surface vertices get no host mapping, which add_polygon accounts for when it
        // builds its reference normal.
        for (const auto& surface : surfaces) {
            create_bound_vertex<SurfaceMeshBuilder<3>>(
                builder_.modifiable_surface(element_of("Surface", surface)), point,
                unique);
        }
    }

    void build_surface_polygons(const ComponentMeshesAABBTrees& trees) {
        absl::flat_hash_set<std::array<index_t, 4>> seen;
        for (const auto& block : elements_.brep.blocks()) {
            const auto& mesh = block.mesh();
            mesh.enable_facets();
            const auto& facets = mesh.facets();
            for (index_t f = 0; f < facets.nb_facets(); ++f) {
                const auto vertices = facets.facet_vertices(f);
                // Only quadrangular facets become surface polygons.
                if (vertices.size() != 4) continue;
                std::array<index_t, 4> unique{};
                std::array<ComponentMeshVertices, 4> on_components;
                for (std::size_t k = 0; k < 4; ++k) {
                    unique[k] =
                        elements_.brep.unique_vertex({block.component_id(), vertices[k]});
                    on_components[k] = elements_.brep.component_mesh_vertices(unique[k]);
                }
                // Keying each facet by quadrangle_key of its unique vertices makes a face shared
                // by two blocks, read in either orientation, count once.
                if (!seen.insert(quadrangle_key(unique)).second) continue;
                // Groups, per element surface, the quadruples of surface vertices bound to the
                // four unique vertices, so a face is added only to surfaces holding all four of
                // its corners.
                const auto quadruples = component_mesh_vertex_generic(
                    on_components, ComponentType::surface());
                for (const auto& [surface, surface_quadruples] : quadruples) {
                    for (const auto& quadruple : surface_quadruples) {
                        add_polygon(surface, quadruple, trees);
                    }
                }
            }
        }
        // Adjacencies are computed after every polygon exists, on every element surface.
        for (const auto& surface : elements_.brep.surfaces()) {
            SurfaceMeshBuilder<3>::create(
                builder_.modifiable_surface(surface.id()).modifiable_mesh())
                ->compute_polygon_adjacencies();
        }
    }

    // Creates the quadrangle, oriented as the input surface around it.
    void add_polygon(const uuid& element_id, const std::vector<index_t>& quadruple,
                     const ComponentMeshesAABBTrees& trees) {
        auto& mesh = builder_.modifiable_surface(element_id).modifiable_mesh();
        auto mesh_builder = SurfaceMeshBuilder<3>::create(mesh);
        // The polygon is created in the given order and flipped afterwards if needed.
        const auto polygon = mesh_builder->create_polygon(quadruple);
        const auto& input_id = input_of("Surface", element_id);
        const auto& input_mesh =
            dynamic_cast<const TriangulatedSurface<3>&>(input_.surface(input_id).mesh());
        const auto& hosts = elements_.surface_host_mappings.at(element_id);
        Vector<3> reference;
        // reference sums the normals of the input triangles hosting the quadrangle's vertices;
        // vertices without a host add nothing.
        for (const auto vertex : quadruple) {
            if (!hosts.has_mapping_input(vertex)) continue;
            for (const auto triangle : hosts.in_to_out(vertex)) {
                if (const auto normal = input_mesh.polygon_normal(triangle))
                    reference = reference + *normal;
            }
        }
        // When no host normal is available, or the normals cancel (length under 1e-6), the input
        // triangle nearest the polygon barycenter gives the normal, searched in this input
        // surface's tree found by its position in trees.components.
        if (reference.length() < 1e-6) {
            const auto index = static_cast<std::size_t>(
                std::find(trees.components.begin(), trees.components.end(), input_id) -
                trees.components.begin());
            const auto nearest = trees.mesh_trees.at(index).closest_element_box(
                mesh.polygon_barycenter(polygon),
                [&input_mesh](const Point<3>& query, index_t t) {
                    const auto distance =
                        point_triangle_distance(query, input_mesh.triangle(t));
                    return std::pair{distance.distance, distance.closest_point};
                });
            if (nearest.element != NO_ID) {
                if (const auto normal = input_mesh.polygon_normal(nearest.element))
                    reference = *normal;
            }
        }
        // A quadrangle without a normal (its corners on one line) keeps the
        // order it was given.
        const auto normal = mesh.polygon_normal(polygon);
        // A normal pointing away from or perpendicular to reference is flipped by swapping
        // vertices 0 and 2: (a, b, c, d) becomes (c, b, a, d), the reverse cyclic order.
        if (normal && normal->dot(reference) <= 0) {
            mesh_builder->set_polygon_vertex({polygon, 0}, quadruple[2]);
            mesh_builder->set_polygon_vertex({polygon, 2}, quadruple[0]);
        }
    }

    // Corner points win over line points, line points over surface points.
    void update_points() {
        // Line vertices at corners copy the corner point and surface vertices on lines copy the
        // line point, so the later writes repeat those points; component vertices with no unique
        // vertex are skipped.
        const auto spread = [this](const auto& component) {
            const auto& mesh = component.mesh();
            for (index_t v = 0; v < mesh.nb_vertices(); ++v) {
                const auto unique =
                    elements_.brep.unique_vertex({component.component_id(), v});
                if (unique != NO_ID) builder_.set_point(unique, mesh.point(v));
            }
        };
        for (const auto& corner : elements_.brep.corners()) spread(corner);
        for (const auto& line : elements_.brep.lines()) spread(line);
        for (const auto& surface : elements_.brep.surfaces()) spread(surface);
    }

    const BRep& input_;
    // build moves elements_ out, so each instance serves a single build.
    ExtractedElements elements_;
    BRepBuilder builder_;
    // Serves both as the corner search radius and as the metric for line and surface candidates.
    Frame<3> tolerance_;
};

}  // namespace

ExtractedElements build_element_model(const FrameField& field, HexSet set) {
    return HexesToBRep{field}.build(std::move(set));
}

}  // namespace ostra::detail
