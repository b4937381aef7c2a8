/*
 * Saves a BRep, with optional physical groups, in the binary container and loads it back.
 * BRepWriter and BRepReader mirror each other section by section: the components of each type,
 * then relations, then unique vertices, then groups when there are any. The writer gives each
 * component a position as it writes it, counting across corners, lines, surfaces and blocks.
 * Relations, unique-vertex entries and group members are stored as those positions. The reader
 * rebuilds the model through a BRepBuilder in the same order and records each component's id and
 * vertex count, so later sections can be checked against them.
 */
#include "platform/core/model/io/native_brep_file.h"

#include <array>
#include <cstdint>
#include <type_traits>

#include <absl/container/flat_hash_map.h>
#include <absl/strings/str_cat.h>

#include "platform/core/basic/binary_file.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/mesh/mesh_file.h"
#include "platform/core/model/brep_builder.h"

namespace ostra {
namespace {

// Passed to both the container writer and the container reader, so the file is tagged as a model
// file and checked as one.
constexpr std::string_view MAGIC = "OSTRABRP";
// Version 2 adds the physical groups after the unique vertices; a model
// without groups is still written as version 1, which every reader takes.
constexpr std::uint32_t VERSION = 1;
// The reader is opened with this version, and read() compares reader_.version() against it to
// decide whether a group section follows the unique vertices.
constexpr std::uint32_t VERSION_WITH_GROUPS = 2;
constexpr std::string_view EXTENSION = ".vx_brep";

// The caller's name appears in brackets in the message, e.g. "[save_brep] The file name
// "model.brep" does not end in .vx_brep".
void check_extension(std::string_view path, std::string_view caller) {
    if (path.ends_with(EXTENSION)) return;
    throw OpenOstraPlatformException(
        "IO",
        absl::StrCat("[", absl::string_view{caller.data(), caller.size()},
                     "] The file name \"", absl::string_view{path.data(), path.size()},
                     "\" does not end in ",
                     absl::string_view{EXTENSION.data(), EXTENSION.size()}));
}

// Calls action(component) for every component, corners first, then lines,
// surfaces and blocks, each in model order: the order of component positions.
template <typename Action>
void for_each_component_type(const BRep& brep, const Action& action) {
    // BRepReader::read reads Corner3D, Line3D, Surface3D and Block3D in this same sequence, so
    // component positions on both sides depend on this order.
    action(brep.corners());
    action(brep.lines());
    action(brep.surfaces());
    action(brep.blocks());
}

// Single use: construct it, then call write() once; positions_ is filled while the components are
// written and is read by every later section.
class BRepWriter {
public:
    // groups_ is declared before writer_, so it is already filtered when the writer's version is
    // chosen from groups_.empty(); a model whose groups all fall away is written as version 1.
    BRepWriter(const BRep& brep, std::string_view path, const PhysicalGroups& groups)
        : brep_(brep),
          groups_(groups_in_model(groups, brep)),
          writer_(std::string{path}, MAGIC, groups_.empty() ? VERSION : VERSION_WITH_GROUPS) {}

    // Components come first because the relation, unique-vertex and group sections look up
    // positions_ with at(), which throws for an id that has not been written yet; commit comes
    // only after every section.
    void write() {
        for_each_component_type(
            brep_, [this](const auto& components) { write_components(components); });
        write_relations();
        write_unique_vertices();
        if (!groups_.empty()) write_groups();
        writer_.commit();
    }

private:
    template <typename Range>
    void write_components(const Range& components) {
        // The u64 count precedes the entries so read_components knows how many follow.
        writer_.write(static_cast<std::uint64_t>(components.size()));
        for (const auto& component : components) {
            // The new position is the map size before insertion, a running index over all types,
            // e.g. with 2 corners the 3 lines get positions 2, 3 and 4.
            positions_.emplace(component.id(), static_cast<index_t>(positions_.size()));
            writer_.write(component.id().bytes());
            writer_.write_string(component.name());
            write_mesh(writer_, component.mesh());
        }
    }

    // Three parallel arrays where entry r of each describes relation r; read_relations refuses
    // them unless their lengths are equal.
    void write_relations() {
        std::vector<std::uint8_t> types;
        std::vector<index_t> from;
        std::vector<index_t> to;
        for (const auto& relation : brep_.relations().relations()) {
            // Only the boundary and internal values are accepted back by read_relations.
            types.push_back(static_cast<std::uint8_t>(relation.type));
            from.push_back(positions_.at(relation.from.id()));
            to.push_back(positions_.at(relation.to.id()));
        }
        writer_.write_array(types);
        writer_.write_array(from);
        writer_.write_array(to);
    }

    // Flattened table: for counts {2, 1}, the first two entries of components and vertices belong
    // to unique vertex 0 and the third to unique vertex 1.
    void write_unique_vertices() {
        std::vector<index_t> counts;
        std::vector<index_t> components;
        std::vector<index_t> vertices;
        for (index_t unique_vertex = 0; unique_vertex < brep_.nb_unique_vertices();
             ++unique_vertex) {
            const auto& listed = brep_.component_mesh_vertices(unique_vertex);
            counts.push_back(static_cast<index_t>(listed.size()));
            for (const auto& [component, vertex] : listed) {
                components.push_back(positions_.at(component.id()));
                vertices.push_back(vertex);
            }
        }
        writer_.write_array(counts);
        writer_.write_array(components);
        writer_.write_array(vertices);
    }

    // Per group: dimension and tag (i32), name, member component positions.
    void write_groups() {
        writer_.write(static_cast<std::uint64_t>(groups_.size()));
        for (const auto& group : groups_) {
            writer_.write(static_cast<std::int32_t>(group.dimension));
            writer_.write(static_cast<std::int32_t>(group.tag));
            writer_.write_string(group.name);
            std::vector<index_t> members;
            // Member uuids become positions; at() throws for a member that is not a written
            // component.
            for (const auto& member : group.members) members.push_back(positions_.at(member));
            writer_.write_array(members);
        }
    }

    // Held by reference, so the BRep must outlive the writer.
    const BRep& brep_;
    PhysicalGroups groups_;
    BinaryFileWriter writer_;
    // Position of each component over all types, in writing order.
    absl::flat_hash_map<uuid, index_t> positions_;
};

// Overloads chosen by the mesh pointer type, so read_components<Component> reaches the matching
// builder call through Component::MeshType; the mesh's ownership moves to the builder.
void add_component(BRepBuilder& builder, const uuid& id,
                   std::unique_ptr<PointSet<3>> mesh) {
    builder.add_corner(id, std::move(mesh));
}
void add_component(BRepBuilder& builder, const uuid& id,
                   std::unique_ptr<EdgedCurve<3>> mesh) {
    builder.add_line(id, std::move(mesh));
}
void add_component(BRepBuilder& builder, const uuid& id,
                   std::unique_ptr<SurfaceMesh<3>> mesh) {
    builder.add_surface(id, std::move(mesh));
}
void add_component(BRepBuilder& builder, const uuid& id,
                   std::unique_ptr<SolidMesh<3>> mesh) {
    builder.add_block(id, std::move(mesh));
}

// Single use: read() moves brep_ out at the end; components_ maps file positions to ids and vertex
// counts for the later sections.
class BRepReader {
public:
    explicit BRepReader(std::string_view path)
        : reader_(std::string{path}, MAGIC, VERSION_WITH_GROUPS), builder_(brep_) {}

    // Sections are read in the order BRepWriter::write produces them; a version 1 file yields an
    // empty group list.
    GroupedModel read() {
        read_components<Corner3D>();
        read_components<Line3D>();
        read_components<Surface3D>();
        read_components<Block3D>();
        read_relations();
        read_unique_vertices();
        auto groups = reader_.version() >= VERSION_WITH_GROUPS ? read_groups() : PhysicalGroups{};
        reader_.expect_end();
        return {std::move(brep_), std::move(groups)};
    }

private:
    // nb_vertices is kept here because the mesh has been handed to the builder by the time bind
    // checks a vertex index.
    struct ReadComponent {
        ComponentID id;
        index_t nb_vertices;
    };

    template <typename Component>
    void read_components() {
        using Mesh = typename Component::MeshType;
        const auto nb_components = reader_.read_count(uuid::nb_bytes, "component count");
        for (std::uint64_t c = 0; c < nb_components; ++c) {
            const uuid id{reader_.read<uuid::Bytes>("component uuid")};
            const auto name = reader_.read_string("component name");
            auto mesh = read_mesh<Mesh>(reader_);
            // Taken before the move below, after which mesh is a null unique_ptr.
            const auto nb_vertices = mesh->nb_vertices();
            const ComponentID component_id{Component::component_type_static(), id};
            // Adding and naming run inside checked, so a uuid used twice or a name the model
            // refuses becomes a file error at the current offset.
            checked([&] {
                add_component(builder_, id, std::move(mesh));
                builder_.set_component_name(component_id, name);
            });
            // Appended only after the builder accepted the component, so index c of components_
            // matches the writer's position for it.
            components_.push_back({component_id, nb_vertices});
        }
    }

    // Runs a model change, raising what the model rejects as an error of the
    // file at the current offset.
    template <typename Change>
    void checked(const Change& change) {
        try {
            change();
        } catch (const OpenOstraException& error) {
            reader_.fail(error.what());
        }
    }

    // Every position read from the file passes through here before it is used to index
    // components_.
    const ReadComponent& component(index_t position) const {
        if (position >= components_.size()) {
            reader_.fail(absl::StrCat("component position ", position, " out of range (",
                                      components_.size(), " components)"));
        }
        return components_[position];
    }

    void read_relations() {
        const auto types = reader_.read_array<std::uint8_t>("relation types");
        const auto from = reader_.read_array<index_t>("relation sources");
        const auto to = reader_.read_array<index_t>("relation targets");
        // Checked before the loop so that from[r] and to[r] are in range for every r <
        // types.size().
        if (from.size() != types.size() || to.size() != types.size()) {
            reader_.fail("relation lists of different lengths");
        }
        for (std::size_t r = 0; r < types.size(); ++r) {
            const auto& source = component(from[r]).id;
            const auto& target = component(to[r]).id;
            // Any byte other than the boundary or internal value fails; the builder calls run
            // inside checked, so a pairing the component types do not allow is reported against
            // the file.
            switch (static_cast<RelationType>(types[r])) {
                case RelationType::boundary:
                    checked([&] { builder_.add_boundary_relation(source, target); });
                    break;
                case RelationType::internal:
                    checked([&] { builder_.add_internal_relation(source, target); });
                    break;
                default:
                    reader_.fail(absl::StrCat("unknown relation type ", types[r]));
            }
        }
    }

    void read_unique_vertices() {
        const auto counts = reader_.read_array<index_t>("unique vertex sizes");
        const auto positions = reader_.read_array<index_t>("unique vertex components");
        const auto vertices = reader_.read_array<index_t>("unique vertex mesh vertices");
        std::uint64_t nb_listed = 0;
        // Summed in 64 bits so that many u32 counts cannot wrap; for counts {2, 1}, both other
        // arrays must hold exactly 3 entries.
        for (const auto count : counts) nb_listed += count;
        if (positions.size() != nb_listed || vertices.size() != nb_listed) {
            reader_.fail("unique vertex lists of inconsistent lengths");
        }
        // All unique vertices are created before any binding, so each index below counts.size() is
        // valid; a count of 0 leaves that unique vertex with no component mesh vertex.
        builder_.create_unique_vertices(static_cast<index_t>(counts.size()));
        std::size_t entry = 0;
        for (index_t unique_vertex = 0; unique_vertex < counts.size(); ++unique_vertex) {
            // entry runs across all unique vertices and stays below nb_listed because of the
            // length check above.
            for (index_t c = 0; c < counts[unique_vertex]; ++c, ++entry) {
                bind({component(positions[entry]).id, vertices[entry]},
                     component(positions[entry]).nb_vertices, unique_vertex);
            }
        }
    }

    PhysicalGroups read_groups() {
        PhysicalGroups groups;
        const auto nb_groups = reader_.read_count(16, "physical group count");
        for (std::uint64_t g = 0; g < nb_groups; ++g) {
            PhysicalGroup group;
            group.dimension = reader_.read<std::int32_t>("physical group dimension");
            group.tag = reader_.read<std::int32_t>("physical group tag");
            group.name = reader_.read_string("physical group name");
            for (const auto position : reader_.read_array<index_t>("physical group members")) {
                const auto& member = component(position).id;
                // The member's dimension comes from its component type, e.g. a surface (2) listed
                // in a group of dimension 3 is refused.
                if (static_cast<int>(member.type().dimension()) != group.dimension) {
                    reader_.fail(absl::StrCat("a member of physical group ", group.tag,
                                              " is not of the group's dimension ",
                                              group.dimension));
                }
                group.members.push_back(member.id());
            }
            groups.push_back(std::move(group));
        }
        return groups;
    }

    void bind(const ComponentMeshVertex& component_mesh_vertex, index_t nb_vertices,
              index_t unique_vertex) {
        // A vertex index equal to or above the mesh's count fails, e.g. vertex 5 of a 5-vertex
        // mesh.
        if (component_mesh_vertex.vertex >= nb_vertices) {
            reader_.fail(absl::StrCat("vertex ", component_mesh_vertex.vertex, " of ",
                                      component_mesh_vertex.component_id.string(),
                                      " out of range (", nb_vertices, " vertices)"));
        }
        // brep_.unique_vertex returns NO_ID only for a component mesh vertex that is still
        // unbound, so a second binding is refused.
        if (brep_.unique_vertex(component_mesh_vertex) != NO_ID) {
            reader_.fail(absl::StrCat("vertex ", component_mesh_vertex.vertex, " of ",
                                      component_mesh_vertex.component_id.string(),
                                      " bound to two unique vertices"));
        }
        builder_.set_unique_vertex(component_mesh_vertex, unique_vertex);
    }

    BinaryFileReader reader_;
    BRep brep_;
    // Declared after brep_ so that it is built on a constructed model.
    BRepBuilder builder_;
    std::vector<ReadComponent> components_;
};

}  // namespace

// With no groups, the writer chooses version 1.
std::vector<std::string> save_brep(const BRep& brep, std::string_view path) {
    return save_brep(brep, path, {});
}

std::vector<std::string> save_brep(const BRep& brep, std::string_view path,
                                   const PhysicalGroups& groups) {
    check_extension(path, "save_brep");
    // The writer is a temporary that writes and commits in one statement; only path is reported as
    // written.
    BRepWriter{brep, path, groups}.write();
    return {std::string{path}};
}

BRep load_brep(std::string_view path) {
    // Groups are dropped, but they are still read and checked, so a bad group section also fails
    // here.
    return std::move(load_brep_model(path).brep);
}

GroupedModel load_brep_model(std::string_view path) {
    // The extension is checked before the file is opened.
    check_extension(path, "load_brep");
    return BRepReader{path}.read();
}

}  // namespace ostra
