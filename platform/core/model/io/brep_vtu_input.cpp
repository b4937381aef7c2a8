/*
 * Turns a VtuDocument laid out by save_brep_vtu back into a BRep with its physical groups.
 * VtuBRepBuilder works in a fixed order. It reads the per-component table, which fixes each
 * component's dimension, uuid and run of global points. It then sorts cells into components and
 * builds one mesh per component. Only after that does it add relations, unique vertices and group
 * memberships, which look components up by their position in that table. Every inconsistency goes
 * through fail, so a document yields either a whole model or an exception naming the file.
 */
#include "platform/core/model/io/brep_vtu_input.h"

#include <algorithm>
#include <cmath>

#include <absl/strings/str_cat.h>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/mesh/edged_curve_builder.h"
#include "platform/core/mesh/mesh_factory.h"
#include "platform/core/mesh/point_set_builder.h"
#include "platform/core/mesh/solid_mesh_builder.h"
#include "platform/core/mesh/surface_mesh_builder.h"
#include "platform/core/mesh/vtk_cells.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/io/brep_vtu_arrays.h"

namespace ostra {
namespace {

// Single use: build moves brep_ out, so each instance serves one build call, as the temporary in
// build_model_from_vtu does.
class VtuBRepBuilder {
public:
    // builder_ is constructed on brep_. This works because brep_ is declared before builder_ and
    // so is constructed first; swapping those two fields would hand the builder an unbuilt model.
    VtuBRepBuilder(const VtuDocument& document, std::string_view name)
        : document_(document), name_(name), builder_(brep_) {}

    // read_component_table must run first because every later step indexes dimensions_, ids_ and
    // first_points_. Components are added before relations and unique vertices because those refer
    // to component ids and mesh vertices that add_component creates.
    GroupedModel build() {
        read_component_table();
        sort_cells();
        for (std::size_t c = 0; c < dimensions_.size(); ++c) add_component(c);
        add_relations();
        bind_unique_vertices();
        auto groups = read_groups();
        return {std::move(brep_), std::move(groups)};
    }

private:
    // Every error of this reader ends here as an "IO" platform exception whose message starts with
    // the document's name and ": ".
    [[noreturn]] void fail(std::string_view what) const {
        throw OpenOstraPlatformException(
            "IO", absl::StrCat(absl::string_view{name_.data(), name_.size()}, ": ",
                               absl::string_view{what.data(), what.size()}));
    }

    // A missing array means the document lacks what save_brep_vtu writes; the message names both
    // the array and the section it was looked for in.
    const VtuDocument::Array& required(const std::vector<VtuDocument::Array>& arrays,
                                       std::string_view array, std::string_view section) const {
        const auto* found = VtuDocument::find(arrays, array);
        if (found == nullptr) {
            fail(absl::StrCat("no ", absl::string_view{section.data(), section.size()}, " array '",
                              absl::string_view{array.data(), array.size()},
                              "': only .vtu files written by Ostra-Hybrid (convert, remesh, "
                              "...) are read as models"));
        }
        return *found;
    }

    // A whole number from `minimum` up to what a 32-bit index holds.
    std::int64_t integer(double value, std::string_view what, double minimum = 0) const {
        // Example: 3.0 gives 3, while 2.5 fails the floor test. -1 fails unless `minimum` is -1,
        // as for unique vertices. Anything above 4e9 fails, which keeps the result within what the
        // later index casts take.
        if (value != std::floor(value) || value < minimum || value > 4e9)
            fail(absl::StrCat(absl::string_view{what.data(), what.size()}, " ", value,
                              " is not a valid index"));
        return static_cast<std::int64_t>(value);
    }

    void read_component_table() {
        const auto& fields = document_.field_data;
        const auto& dimensions = required(fields, brep_vtu_array::component_dimensions, "field");
        const auto& counts = required(fields, brep_vtu_array::component_point_counts, "field");
        const auto& uuids = required(fields, brep_vtu_array::component_uuids, "field");
        const auto& names = required(fields, brep_vtu_array::component_model_names, "field");
        // The dimension array sets the component count, and the other three arrays must have
        // exactly that many entries.
        const auto nb = dimensions.numbers.size();
        if (counts.numbers.size() != nb || uuids.strings.size() != nb || names.strings.size() != nb)
            fail("the component arrays are of different lengths");
        // Running sum of point counts. Example: counts 4, 2, 3 give first_points_ 0, 4, 6 and a
        // closing 9, which must then equal nb_points.
        std::uint64_t first = 0;
        for (std::size_t c = 0; c < nb; ++c) {
            const auto dimension = integer(dimensions.numbers[c], "component dimension");
            // Dimensions may repeat but never drop (dimensions_.back() is the previous
            // component's), matching the corners, lines, surfaces, blocks order of the writer.
            if (dimension < 0 || dimension > 3 ||
                (c > 0 && dimension < dimensions_.back()))
                fail("component dimensions must be 0 to 3, in increasing order");
            dimensions_.push_back(static_cast<int>(dimension));
            const auto count = integer(counts.numbers[c], "component point count");
            if (count < 0) fail("negative component point count");
            first_points_.push_back(first);
            first += static_cast<std::uint64_t>(count);
            // A uuid constructor that rejects the text is caught so that the message carries the
            // file name and the bad string.
            try {
                ids_.push_back(uuid{uuids.strings[c]});
            } catch (const OpenOstraException&) {
                fail(absl::StrCat("'", uuids.strings[c], "' is not a uuid"));
            }
        }
        first_points_.push_back(first);
        // Points into the document's own string array, so it is valid only while document_ is.
        names_ = &names.strings;
        if (first != document_.nb_points)
            fail(absl::StrCat("the components hold ", first, " points, the file ",
                              document_.nb_points));
    }

    // Per component, its cells in file order.
    void sort_cells() {
        // Each cell's entry in the "component" cell array is an index into the component table;
        // cells_ keeps global cell indices, which later steps use to index offsets, types and
        // group marks.
        const auto& components = required(document_.cell_data, brep_vtu_array::component, "cell");
        cells_.resize(dimensions_.size());
        for (std::uint64_t cell = 0; cell < document_.nb_cells; ++cell) {
            const auto component = integer(components.numbers[cell], "cell component");
            if (component < 0 || static_cast<std::size_t>(component) >= dimensions_.size())
                fail(absl::StrCat("cell ", cell, " of component ", component,
                                  ", which the file does not define"));
            cells_[component].push_back(cell);
        }
    }

    // The cell's points as vertices of its component's mesh.
    std::vector<index_t> cell_vertices(std::uint64_t cell, std::size_t component) const {
        // Offsets are VTK end offsets: cell c spans connectivity[offsets[c-1], offsets[c]), and
        // cell 0 starts at 0. Example: offsets 3, 7 give cell 1 the positions 3 to 6.
        const auto begin = cell == 0 ? 0 : integer(document_.offsets.numbers[cell - 1], "offset");
        const auto end = integer(document_.offsets.numbers[cell], "offset");
        if (begin > end || static_cast<std::uint64_t>(end) > document_.connectivity.numbers.size())
            fail(absl::StrCat("cell ", cell, " has offsets out of range"));
        std::vector<index_t> vertices;
        for (auto k = begin; k < end; ++k) {
            const auto point = integer(document_.connectivity.numbers[k], "point");
            // Example: a component with first_points_ 4 and 6 accepts only global points 4 and 5,
            // which become its vertices 0 and 1.
            if (point < static_cast<std::int64_t>(first_points_[component]) ||
                point >= static_cast<std::int64_t>(first_points_[component + 1]))
                fail(absl::StrCat("cell ", cell, " uses point ", point,
                                  ", which is not of its component"));
            vertices.push_back(static_cast<index_t>(point - first_points_[component]));
        }
        return vertices;
    }

    // Parsed again on each call, through integer, so a fractional or negative type is an error
    // wherever it is read.
    int cell_type(std::uint64_t cell) const {
        return static_cast<int>(integer(document_.types.numbers[cell], "cell type"));
    }

    // Also true for a component without cells, so an empty surface becomes TriangulatedSurface3D
    // and an empty block TetrahedralSolid3D.
    bool all_cells_of_type(std::size_t component, int type) const {
        for (const auto cell : cells_[component]) {
            if (cell_type(cell) != type) return false;
        }
        return true;
    }

    // With `valid` false this always throws, since fail never returns.
    void expect_type(std::uint64_t cell, bool valid, std::size_t size) const {
        if (!valid)
            fail(absl::StrCat("cell ", cell, " of VTK type ", cell_type(cell), " with ", size,
                              " points does not fit its component"));
    }

    // Runs a mesh or model change, raising what it rejects as an error of
    // the file.
    template <typename Change>
    void checked(const Change& change) const {
        // Mesh and model builders report a rejection as OpenOstraException; rethrowing it through
        // fail prefixes the file name.
        try {
            change();
        } catch (const OpenOstraException& error) {
            fail(error.what());
        }
    }

    // The component's mesh: its points, then create(builder, cell, vertices)
    // for each of its cells.
    template <typename Mesh, typename Create>
    std::unique_ptr<Mesh> component_mesh(std::size_t component, std::string_view class_name,
                                         const Create& create) {
        // Points are created in global order, so global point first_points_[component] + k becomes
        // vertex k, the same subtraction cell_vertices uses.
        auto mesh = create_mesh<Mesh>(class_name);
        auto builder = create_builder(*mesh);
        const auto& xyz = document_.points.numbers;
        for (auto point = first_points_[component]; point < first_points_[component + 1];
             ++point) {
            // Coordinates are stored three per point, x, y, z.
            builder->create_point(
                Point<3>{{xyz[3 * point], xyz[3 * point + 1], xyz[3 * point + 2]}});
        }
        for (const auto cell : cells_[component]) {
            auto vertices = cell_vertices(cell, component);
            create(*builder, cell, vertices);
        }
        return mesh;
    }

    void add_component(std::size_t component) {
        const auto& id = ids_[component];
        switch (dimensions_[component]) {
            case 0: {
                // The points alone make the point set; each cell is only checked to be a VTK
                // vertex, and none is created.
                auto mesh = component_mesh<PointSet<3>>(
                    component, "PointSet3D",
                    [&](auto&, std::uint64_t cell, const std::vector<index_t>& vertices) {
                        expect_type(cell, cell_type(cell) == vtk::VERTEX, vertices.size());
                    });
                checked([&] { builder_.add_corner(id, std::move(mesh)); });
                break;
            }
            case 1: {
                auto mesh = component_mesh<EdgedCurve<3>>(
                    component, "EdgedCurve3D",
                    [&](auto& builder, std::uint64_t cell, const std::vector<index_t>& vertices) {
                        // A line cell must have exactly two points and becomes one edge between
                        // them.
                        expect_type(cell, cell_type(cell) == vtk::LINE && vertices.size() == 2,
                                    vertices.size());
                        checked([&] { builder.create_edge(vertices[0], vertices[1]); });
                    });
                checked([&] { builder_.add_line(id, std::move(mesh)); });
                break;
            }
            case 2: {
                auto mesh = component_mesh<SurfaceMesh<3>>(
                    component,
                    all_cells_of_type(component, vtk::TRIANGLE) ? "TriangulatedSurface3D"
                                                               : "PolygonalSurface3D",
                    [&](auto& builder, std::uint64_t cell, const std::vector<index_t>& vertices) {
                        const auto type = cell_type(cell);
                        expect_type(cell,
                                    (type == vtk::TRIANGLE && vertices.size() == 3) ||
                                        (type == vtk::QUAD && vertices.size() == 4) ||
                                        (type == vtk::POLYGON && vertices.size() >= 3),
                                    vertices.size());
                        checked([&] { builder.create_polygon(vertices); });
                    });
                // Adjacencies are computed once all polygons exist and before the mesh is moved
                // into the model.
                create_builder(*mesh)->compute_polygon_adjacencies();
                checked([&] { builder_.add_surface(id, std::move(mesh)); });
                break;
            }
            default: {
                auto mesh = component_mesh<SolidMesh<3>>(
                    component,
                    all_cells_of_type(component, vtk::TETRA) ? "TetrahedralSolid3D"
                                                            : "HybridSolid3D",
                    [&](auto& builder, std::uint64_t cell, std::vector<index_t>& vertices) {
                        // solid_cell_type permutes `vertices` in place into our local order, which
                        // is why this lambda takes the vector non-const.
                        const auto type = solid_cell_type(cell, vertices);
                        checked([&] { builder.create_polyhedron(type, vertices); });
                    });
                create_builder(*mesh)->compute_polyhedron_adjacencies();
                checked([&] { builder_.add_block(id, std::move(mesh)); });
                break;
            }
        }
        // The name is set after the mesh was added, keyed by the dimension-derived type and the
        // uuid.
        builder_.set_component_name({component_type(component), id}, (*names_)[component]);
    }

    // The type follows the dimension alone; read_component_table admits only 0 to 3, so the
    // default case means blocks.
    ComponentType component_type(std::size_t component) const {
        switch (dimensions_[component]) {
            case 0: return Corner3D::component_type_static();
            case 1: return Line3D::component_type_static();
            case 2: return Surface3D::component_type_static();
            default: return Block3D::component_type_static();
        }
    }

    // Our order back from VTK's, by the table that wrote it.
    CellType solid_cell_type(std::uint64_t cell, std::vector<index_t>& vertices) const {
        // vtk::SOLID_CELLS is indexed by our CellType values. An entry matches only if both the
        // VTK type and the vertex count agree.
        const auto type = cell_type(cell);
        for (std::size_t t = 0; t < vtk::SOLID_CELLS.size(); ++t) {
            const auto ours = static_cast<CellType>(t);
            const auto& vtk_cell = vtk::SOLID_CELLS[t];
            if (type != vtk_cell.type || vertices.size() != cell_descriptor(ours).nb_vertices)
                continue;
            // A copy of the VTK order is kept because `vertices` is overwritten: VTK position k
            // goes to our local vertex local_vertices[k]. Example: an entry with local_vertices[1]
            // == 2 moves the second VTK point to our vertex 2.
            const auto vtk_order = vertices;
            for (std::size_t k = 0; k < vtk_order.size(); ++k)
                vertices[vtk_cell.local_vertices[k]] = vtk_order[k];
            return ours;
        }
        // No entry matched, and expect_type with false always throws; the return below is never
        // reached.
        expect_type(cell, false, vertices.size());
        return CellType::tetrahedron;
    }

    void add_relations() {
        const auto* relations =
            VtuDocument::find(document_.field_data, brep_vtu_array::relations);
        // Relations are optional: a document without the array yields a model without relations.
        if (relations == nullptr) return;
        if (relations->nb_components != 3) fail("relations must have 3 components");
        // Reads triplets (type, from, to), where from and to are positions in the component table;
        // a trailing partial triplet is not read.
        for (std::size_t r = 0; r + 2 < relations->numbers.size(); r += 3) {
            const auto type = integer(relations->numbers[r], "relation type");
            // component_id checks the range and takes the component type from the dimension at
            // that position.
            const auto from = component_id(integer(relations->numbers[r + 1], "relation component"));
            const auto to = component_id(integer(relations->numbers[r + 2], "relation component"));
            if (type == static_cast<std::int64_t>(RelationType::boundary)) {
                checked([&] { builder_.add_boundary_relation(from, to); });
            } else if (type == static_cast<std::int64_t>(RelationType::internal)) {
                checked([&] { builder_.add_internal_relation(from, to); });
            } else {
                fail(absl::StrCat("unknown relation type ", type));
            }
        }
    }

    ComponentID component_id(std::int64_t component) const {
        if (component < 0 || static_cast<std::size_t>(component) >= ids_.size())
            fail(absl::StrCat("component ", component, " out of range"));
        return {component_type(static_cast<std::size_t>(component)), ids_[component]};
    }

    void bind_unique_vertices() {
        const auto* unique =
            VtuDocument::find(document_.point_data, brep_vtu_array::unique_vertex);
        // Optional as well: without the array, no unique vertices are created.
        if (unique == nullptr) return;
        // A model has no more unique vertices than points but for vertices
        // bound to nothing, which the file does not list.
        std::int64_t nb_unique = 0;
        // The first pass derives the count as the highest index + 1, and -1 adds nothing. Example:
        // values -1, 0, 2, 2 give 3 unique vertices, 0 to 2, of which 1 is created but bound to
        // nothing.
        for (const auto value : unique->numbers)
            nb_unique = std::max(nb_unique, integer(value, "unique vertex", -1) + 1);
        if (static_cast<std::uint64_t>(nb_unique) > document_.nb_points)
            fail(absl::StrCat("unique vertex ", nb_unique - 1, " beyond the ",
                              document_.nb_points, " points"));
        builder_.create_unique_vertices(static_cast<index_t>(nb_unique));
        for (std::size_t component = 0; component < ids_.size(); ++component) {
            const auto id = component_id(static_cast<std::int64_t>(component));
            for (auto point = first_points_[component]; point < first_points_[component + 1];
                 ++point) {
                // Every value was checked by integer in the first pass, so this plain cast sees
                // whole numbers from -1 up.
                const auto vertex = static_cast<std::int64_t>(unique->numbers[point]);
                if (vertex < 0) continue;
                const ComponentMeshVertex mesh_vertex{
                    id, static_cast<index_t>(point - first_points_[component])};
                // A mesh vertex that already has a unique vertex is rejected rather than rebound.
                if (brep_.unique_vertex(mesh_vertex) != NO_ID)
                    fail(absl::StrCat("point ", point, " bound twice"));
                checked([&] {
                    builder_.set_unique_vertex(mesh_vertex, static_cast<index_t>(vertex));
                });
            }
        }
    }

    PhysicalGroups read_groups() const {
        const auto* keys = VtuDocument::find(document_.field_data, brep_vtu_array::group_keys);
        const auto* names = VtuDocument::find(document_.field_data, brep_vtu_array::group_names);
        // Groups are optional and need both the keys and the names; with either missing the model
        // has no groups.
        if (keys == nullptr || names == nullptr) return {};
        if (keys->nb_components != 2 || keys->numbers.size() != 2 * names->strings.size())
            fail("the physical group arrays are of different lengths");
        // Mark arrays are taken in cell_data order, and group g pairs with the g-th of them. The
        // keys and names must therefore follow the order of the "group " cell arrays.
        std::vector<const VtuDocument::Array*> marks;
        for (const auto& array : document_.cell_data) {
            if (std::string_view{array.name}.starts_with(brep_vtu_array::group_prefix))
                marks.push_back(&array);
        }
        if (marks.size() != names->strings.size())
            fail(absl::StrCat(names->strings.size(), " physical groups but ", marks.size(),
                              " group cell arrays"));
        PhysicalGroups groups;
        for (std::size_t g = 0; g < marks.size(); ++g) {
            PhysicalGroup group{static_cast<int>(integer(keys->numbers[2 * g], "group dimension")),
                                static_cast<int>(integer(keys->numbers[2 * g + 1], "group tag")),
                                names->strings[g],
                                {}};
            // integer already rejects negatives, so only the upper bound is left to check.
            if (group.dimension > 3) fail("a physical group's dimension must be 0 to 3");
            for (std::size_t component = 0; component < ids_.size(); ++component) {
                // A group only considers components of its own dimension.
                if (dimensions_[component] != group.dimension) continue;
                for (const auto cell : cells_[component]) {
                    // One marked cell is enough. The break keeps each component once, and a
                    // component without cells never joins a group.
                    if (marks[g]->numbers[cell] != 0) {
                        group.members.push_back(ids_[component]);
                        break;
                    }
                }
            }
            groups.push_back(std::move(group));
        }
        return groups;
    }

    const VtuDocument& document_;
    std::string_view name_;
    BRep brep_;
    BRepBuilder builder_;
    std::vector<int> dimensions_;
    // Per component its first point, and the point count at the end.
    std::vector<std::uint64_t> first_points_;
    std::vector<uuid> ids_;
    // Set by read_component_table to the document's names array.
    const std::vector<std::string>* names_{nullptr};
    // Per component, the global indices of its cells in file order.
    std::vector<std::vector<std::uint64_t>> cells_;
};

}  // namespace

// `name` only prefixes error messages.
GroupedModel build_model_from_vtu(const VtuDocument& document, std::string_view name) {
    return VtuBRepBuilder{document, name}.build();
}

// The path doubles as the name in error messages.
GroupedModel load_brep_vtu(std::string_view path) {
    const std::string file{path};
    return build_model_from_vtu(read_vtu_document(file), file);
}

}  // namespace ostra
