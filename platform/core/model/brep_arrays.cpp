/*
 * Converts a model to flat arrays and back. Export walks the four component types in dimension
 * order and writes, per component, its id, name, mesh type name, xyz points, the unique vertex of
 * each mesh vertex, and its elements as one vertex list with running end offsets (plus a cell type
 * per polyhedron for blocks); relations become pairs of per-type positions. Import, through
 * ArraysBRepBuilder, checks every size and index before any mesh builder sees it, creates the
 * unique vertices, then the components in array order, and the relations last, since they name
 * components by position.
 */
#include "platform/core/model/brep_arrays.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/strings/str_cat.h>

#include <algorithm>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/mesh/mesh_factory.h"
#include "platform/core/model/brep_builder.h"

namespace ostra {
namespace {

// Index is the dimension: build pairs components[d] with component_types[d], while export files
// each type under its dimension(), so this order must stay corner, line, surface, block.
const std::array<ComponentType, 4> component_types{
    ComponentType::corner(), ComponentType::line(), ComponentType::surface(),
    ComponentType::block()};

// Marked noreturn, so every check can call it as the last step of a branch; all import errors
// carry the same prefix.
[[noreturn]] void fail(const std::string& what) {
    throw OpenOstraPlatformException("Model", absl::StrCat("[brep_from_arrays] ", what));
}

// Points are written as x, y, z per vertex, so vertex v occupies points[3v] to points[3v+2], and
// unique_vertices[v] is the unique vertex that vertex v is bound to in the model.
void add_vertices(const BRep& brep, const ComponentID& component,
                  const VertexSet<3>& mesh, ComponentArrays& arrays) {
    arrays.points.reserve(3 * std::size_t{mesh.nb_vertices()});
    arrays.unique_vertices.reserve(mesh.nb_vertices());
    for (index_t vertex = 0; vertex < mesh.nb_vertices(); ++vertex) {
        for (local_index_t axis = 0; axis < 3; ++axis) {
            arrays.points.push_back(mesh.point(vertex).value(axis));
        }
        arrays.unique_vertices.push_back(brep.unique_vertex({component, vertex}));
    }
}

// Appends the element's vertices, then pushes the new end offset: with 2 vertices already written,
// a triangle (4, 5, 6) grows the list to 5 and pushes 5.
void add_element(ComponentArrays& arrays, absl::Span<const index_t> vertices) {
    arrays.element_vertices.insert(arrays.element_vertices.end(), vertices.begin(),
                                   vertices.end());
    arrays.element_offsets.push_back(
        static_cast<index_t>(arrays.element_vertices.size()));
}

// Point sets have no elements, so a corner exports only its vertices.
void add_elements(const PointSet<3>&, ComponentArrays&) {}

void add_elements(const EdgedCurve<3>& mesh, ComponentArrays& arrays) {
    for (index_t edge = 0; edge < mesh.nb_edges(); ++edge) {
        add_element(arrays, mesh.edge_vertices(edge));
    }
}

void add_elements(const SurfaceMesh<3>& mesh, ComponentArrays& arrays) {
    for (index_t polygon = 0; polygon < mesh.nb_polygons(); ++polygon) {
        add_element(arrays, mesh.polygon_vertices(polygon));
    }
}

// Blocks alone also record a cell type per polyhedron, which is the only case the import check
// allows element types.
void add_elements(const SolidMesh<3>& mesh, ComponentArrays& arrays) {
    for (index_t polyhedron = 0; polyhedron < mesh.nb_polyhedra(); ++polyhedron) {
        add_element(arrays, mesh.polyhedron_vertices(polyhedron));
        arrays.element_types.push_back(
            static_cast<std::uint8_t>(mesh.polyhedron_type(polyhedron)));
    }
}

// The mesh type name is kept so import can recreate the same mesh class instead of guessing one
// from the elements.
template <typename Component>
ComponentArrays to_arrays(const BRep& brep, const Component& component) {
    ComponentArrays arrays;
    arrays.id = component.id().string();
    arrays.name = std::string{component.name()};
    arrays.mesh_type = std::string{component.mesh().type_name()};
    add_vertices(brep, component.component_id(), component.mesh(), arrays);
    add_elements(component.mesh(), arrays);
    return arrays;
}

template <typename Component>
void components_to_arrays(const BRep& brep, ComponentRange<Component> components,
                          std::vector<ComponentArrays>& arrays) {
    for (const auto& component : components) arrays.push_back(to_arrays(brep, component));
}

// Builds the model component by component, checking every index before the
// mesh builders see it.
class ArraysBRepBuilder {
public:
    explicit ArraysBRepBuilder(const BRepArrays& arrays)
        : arrays_(arrays), builder_(brep_) {}

    // Call once, since it moves the model out. Unique vertices come first because component
    // vertices are bound to them as each component is added, and relations come last because they
    // name components by their position in positions_.
    BRep build() {
        builder_.create_unique_vertices(arrays_.nb_unique_vertices);
        for (std::uint8_t dimension = 0; dimension < 4; ++dimension) {
            const auto& all = arrays_.components[dimension];
            for (index_t index = 0; index < all.size(); ++index) {
                add_component(component_types[dimension], index, all[index]);
            }
        }
        for (const auto& relation : arrays_.relations) add_relation(relation);
        return std::move(brep_);
    }

private:
    // Names a component in messages by type and array position, such as a surface at position 3.
    static std::string label(const ComponentType& type, index_t index) {
        return absl::StrCat(std::string{type.name()}, " ", index);
    }

    void add_component(const ComponentType& type, index_t index,
                       const ComponentArrays& arrays) {
        // Sizes and indices are checked before any mesh is made, so a bad array throws before the
        // model gains anything from this component.
        const auto where = label(type, index);
        check_sizes(type, where, arrays);
        // An empty id string gives a default-constructed uuid instead of being parsed.
        const uuid id = arrays.id.empty() ? uuid{} : uuid{arrays.id};
        // Ids must be distinct across all four types, not just within one.
        if (!ids_.insert(id).second)
            fail(absl::StrCat(where, ": uuid ", arrays.id, " used twice"));
        // The explicit mesh type wins; otherwise one is derived from the element shapes.
        const auto mesh_type =
            arrays.mesh_type.empty() ? default_mesh_type(type, arrays) : arrays.mesh_type;
        auto mesh = create_mesh(mesh_type);
        fill_mesh(type, where, arrays, *mesh);
        add_to_model(type, id, std::move(mesh), where);
        const ComponentID component{type, id};
        builder_.set_component_name(component, arrays.name);
        // A vertex bound to NO_ID is left without a unique vertex; any other value must be below
        // the count created at the start of build.
        for (index_t vertex = 0; vertex < arrays.unique_vertices.size(); ++vertex) {
            const auto unique = arrays.unique_vertices[vertex];
            if (unique == NO_ID) continue;
            if (unique >= arrays_.nb_unique_vertices) {
                fail(absl::StrCat(where, ": vertex ", vertex,
                                  " is bound to unique vertex ", unique, " of ",
                                  arrays_.nb_unique_vertices));
            }
            builder_.set_unique_vertex({component, vertex}, unique);
        }
        // Positions grow in array order, so the i-th component of a type here is position i in any
        // relation.
        positions_[type.dimension()].push_back(component);
    }

    // For points of size 9 there are 3 vertices and unique_vertices must hold 3 entries. Offsets
    // {0, 2, 4} over 4 element vertices give 2 elements. Element types must number exactly the
    // elements for a block and be empty for every other type, and a corner's offsets must be
    // exactly {0}.
    static void check_sizes(const ComponentType& type, const std::string& where,
                            const ComponentArrays& arrays) {
        if (arrays.points.size() % 3 != 0)
            fail(absl::StrCat(where, ": points are not triples"));
        const auto nb_vertices = arrays.points.size() / 3;
        if (arrays.unique_vertices.size() != nb_vertices) {
            fail(absl::StrCat(where, ": ", arrays.unique_vertices.size(),
                              " unique vertices for ", nb_vertices, " vertices"));
        }
        const auto& offsets = arrays.element_offsets;
        // Non-decreasing offsets still allow an empty element here; the per-element check below
        // rejects it for every type that has elements.
        if (offsets.empty() || offsets.front() != 0 ||
            offsets.back() != arrays.element_vertices.size() ||
            !std::is_sorted(offsets.begin(), offsets.end())) {
            fail(absl::StrCat(where,
                              ": element offsets must rise from 0 to the number of "
                              "element vertices"));
        }
        // Bounds every element vertex before the mesh builders index with it.
        for (const auto vertex : arrays.element_vertices) {
            if (vertex >= nb_vertices) {
                fail(absl::StrCat(where, ": element vertex ", vertex, " of ",
                                  nb_vertices));
            }
        }
        const auto nb_elements = offsets.size() - 1;
        const bool is_block = type == ComponentType::block();
        if (arrays.element_types.size() != (is_block ? nb_elements : 0)) {
            fail(absl::StrCat(where, ": ", arrays.element_types.size(),
                              " element types for ", nb_elements, " elements"));
        }
        if (type == ComponentType::corner() && nb_elements != 0) {
            fail(absl::StrCat(where, ": a corner has no elements"));
        }
        for (index_t element = 0; element < nb_elements; ++element) {
            check_element_size(type, where, arrays, element);
        }
    }

    // Lines need exactly 2 vertices and surface polygons at least 3. Blocks reach the last branch,
    // since corners have no elements, and there the stored cell type must index CELL_DESCRIPTORS
    // and its descriptor's vertex count must equal the element's size.
    static void check_element_size(const ComponentType& type, const std::string& where,
                                   const ComponentArrays& arrays, index_t element) {
        const auto size =
            arrays.element_offsets[element + 1] - arrays.element_offsets[element];
        bool valid = false;
        if (type == ComponentType::line()) {
            valid = size == 2;
        } else if (type == ComponentType::surface()) {
            valid = size >= 3;
        } else {
            const auto cell = arrays.element_types[element];
            if (cell >= CELL_DESCRIPTORS.size()) {
                fail(absl::StrCat(where, ": element ", element, " has unknown cell type ",
                                  cell));
            }
            valid = size == cell_descriptor(static_cast<CellType>(cell)).nb_vertices;
        }
        if (!valid) {
            fail(absl::StrCat(where, ": element ", element, " has ", size, " vertices"));
        }
    }

    // Surfaces are triangulated only when every element has 3 vertices, so offsets {0, 3, 7} give
    // a polygonal surface. Blocks are tetrahedral only when every cell type is tetrahedron. A
    // surface or block with no elements gets the triangulated or tetrahedral type.
    static std::string default_mesh_type(const ComponentType& type,
                                         const ComponentArrays& arrays) {
        if (type == ComponentType::corner()) return "PointSet3D";
        if (type == ComponentType::line()) return "EdgedCurve3D";
        if (type == ComponentType::surface()) {
            const auto& offsets = arrays.element_offsets;
            for (std::size_t e = 0; e + 1 < offsets.size(); ++e) {
                if (offsets[e + 1] - offsets[e] != 3) return "PolygonalSurface3D";
            }
            return "TriangulatedSurface3D";
        }
        constexpr auto tetrahedron = static_cast<std::uint8_t>(CellType::tetrahedron);
        return std::all_of(arrays.element_types.begin(), arrays.element_types.end(),
                           [](std::uint8_t cell) { return cell == tetrahedron; })
                   ? "TetrahedralSolid3D"
                   : "HybridSolid3D";
    }

    static void fill_mesh(const ComponentType& type, const std::string& where,
                          const ComponentArrays& arrays, VertexSet<3>& mesh) {
        // Points are created in array order, so array vertex i becomes mesh vertex i and the
        // element indices checked above stay valid.
        const auto builder = create_builder(mesh);
        for (std::size_t vertex = 0; 3 * vertex < arrays.points.size(); ++vertex) {
            builder->create_point(
                Point<3>{{arrays.points[3 * vertex], arrays.points[3 * vertex + 1],
                          arrays.points[3 * vertex + 2]}});
        }
        const auto& offsets = arrays.element_offsets;
        // Element e covers element_vertices from offsets[e] up to offsets[e + 1].
        const auto element = [&arrays, &offsets](std::size_t e) {
            return absl::Span<const index_t>{arrays.element_vertices.data() + offsets[e],
                                             offsets[e + 1] - offsets[e]};
        };
        if (type == ComponentType::line()) {
            // The checks already made every line element exactly 2 vertices, so only its first two
            // entries are read.
            auto& curve = as<EdgedCurveBuilder<3>>(*builder, where, arrays);
            for (std::size_t e = 0; e + 1 < offsets.size(); ++e) {
                curve.create_edge(element(e)[0], element(e)[1]);
            }
        } else if (type == ComponentType::surface()) {
            auto& surface = as<SurfaceMeshBuilder<3>>(*builder, where, arrays);
            for (std::size_t e = 0; e + 1 < offsets.size(); ++e)
                surface.create_polygon(element(e));
            // Adjacencies are computed once, after every polygon exists; the same holds for
            // polyhedra below.
            surface.compute_polygon_adjacencies();
        } else if (type == ComponentType::block()) {
            auto& solid = as<SolidMeshBuilder<3>>(*builder, where, arrays);
            for (std::size_t e = 0; e + 1 < offsets.size(); ++e) {
                solid.create_polyhedron(static_cast<CellType>(arrays.element_types[e]),
                                        element(e));
            }
            solid.compute_polyhedron_adjacencies();
        } else {
            // Corners add no elements; the cast only checks that the mesh type fits a point set.
            as<PointSetBuilder<3>>(*builder, where, arrays);
        }
    }

    // Fails when the mesh type named in the arrays has a builder that does not fit the component's
    // type, such as a solid mesh type given for a line.
    template <typename Builder>
    static Builder& as(VertexSetBuilder<3>& builder, const std::string& where,
                       const ComponentArrays& arrays) {
        auto* typed = dynamic_cast<Builder*>(&builder);
        if (typed == nullptr) {
            fail(absl::StrCat(where, ": a ", arrays.mesh_type,
                              " cannot mesh this component"));
        }
        return *typed;
    }

    template <typename Mesh>
    static std::unique_ptr<Mesh> downcast(std::unique_ptr<VertexSet<3>> mesh,
                                          const std::string& where) {
        // Ownership is released only after the cast succeeds, so on failure the mesh is still held
        // by the parameter and freed while the exception unwinds.
        auto* typed = dynamic_cast<Mesh*>(mesh.get());
        if (typed == nullptr) {
            fail(absl::StrCat(where, ": a ", std::string{mesh->type_name()},
                              " cannot mesh this component"));
        }
        mesh.release();
        return std::unique_ptr<Mesh>{typed};
    }

    // Dispatches on the component type, each branch handing the builder the mesh as the class its
    // add method takes.
    void add_to_model(const ComponentType& type, const uuid& id,
                      std::unique_ptr<VertexSet<3>> mesh, const std::string& where) {
        if (type == ComponentType::corner()) {
            builder_.add_corner(id, downcast<PointSet<3>>(std::move(mesh), where));
        } else if (type == ComponentType::line()) {
            builder_.add_line(id, downcast<EdgedCurve<3>>(std::move(mesh), where));
        } else if (type == ComponentType::surface()) {
            builder_.add_surface(id, downcast<SurfaceMesh<3>>(std::move(mesh), where));
        } else {
            builder_.add_block(id, downcast<SolidMesh<3>>(std::move(mesh), where));
        }
    }

    // The returned reference points into positions_, which no longer grows once relations are
    // added, since every component is in by then.
    const ComponentID& component(const ComponentType& type, index_t index) const {
        const auto& all = positions_[type.dimension()];
        if (index >= all.size()) {
            fail(absl::StrCat("a relation names ", label(type, index), " of ",
                              all.size()));
        }
        return all[index];
    }

    void add_relation(const RelationArrays& relation) {
        const auto& from = component(relation.from_type, relation.from);
        const auto& to = component(relation.to_type, relation.to);
        // Any relation type other than boundary is added as internal.
        if (relation.type == RelationType::boundary) {
            builder_.add_boundary_relation(from, to);
        } else {
            builder_.add_internal_relation(from, to);
        }
    }

    const BRepArrays& arrays_;
    // Declared before builder_, so the model exists before the builder that is constructed on it.
    BRep brep_;
    BRepBuilder builder_;
    // Every uuid seen so far, over all component types.
    absl::flat_hash_set<uuid> ids_;
    // Per dimension, the ComponentIDs in array order, for resolving relation positions.
    std::array<std::vector<ComponentID>, 4> positions_;
};

}  // namespace

// Any type other than corner, line or surface is handled as block.
std::vector<ComponentArrays> components_to_arrays(const BRep& brep,
                                                  const ComponentType& type) {
    std::vector<ComponentArrays> arrays;
    if (type == ComponentType::corner()) {
        components_to_arrays(brep, brep.corners(), arrays);
    } else if (type == ComponentType::line()) {
        components_to_arrays(brep, brep.lines(), arrays);
    } else if (type == ComponentType::surface()) {
        components_to_arrays(brep, brep.surfaces(), arrays);
    } else {
        components_to_arrays(brep, brep.blocks(), arrays);
    }
    return arrays;
}

std::vector<RelationArrays> relations_to_arrays(const BRep& brep) {
    // One map for all types, but each type's positions restart at 0, so a position only means
    // something together with the type stored beside it: the first corner and the first line are
    // both 0.
    absl::flat_hash_map<uuid, index_t> positions;
    const auto add_positions = [&positions](const auto& components) {
        index_t index = 0;
        for (const auto& component : components)
            positions.emplace(component.id(), index++);
    };
    add_positions(brep.corners());
    add_positions(brep.lines());
    add_positions(brep.surfaces());
    add_positions(brep.blocks());
    std::vector<RelationArrays> relations;
    for (const auto& relation : brep.relations().relations()) {
        // Looked up with at(), so an id absent from every range is never silently mapped to a
        // position.
        relations.push_back({relation.type, relation.from.type(),
                             positions.at(relation.from.id()), relation.to.type(),
                             positions.at(relation.to.id())});
    }
    return relations;
}

// Fills components[d] with every component of dimension d, the layout build reads back.
BRepArrays brep_to_arrays(const BRep& brep) {
    BRepArrays arrays;
    arrays.nb_unique_vertices = brep.nb_unique_vertices();
    for (const auto& type : component_types) {
        arrays.components[type.dimension()] = components_to_arrays(brep, type);
    }
    arrays.relations = relations_to_arrays(brep);
    return arrays;
}

// Throws OpenOstraPlatformException at the first array that fails a check.
BRep brep_from_arrays(const BRepArrays& arrays) {
    return ArraysBRepBuilder{arrays}.build();
}

}  // namespace ostra
