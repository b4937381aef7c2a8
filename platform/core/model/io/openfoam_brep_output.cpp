/*
 * Exports a BRep as an OpenFOAM polyMesh case. FoamMesh converts the model's solver mesh into
 * faces, owner and neighbour lists, boundary patches and cell zones, all computed in its
 * constructor, then writes the polyMesh files. Faces come from matching the cells' facets by key:
 * a key held by two cells is an internal face, and a key held by one cell is a boundary face
 * placed in its surface's patch or a default patch. Patches come from surfaces and zones from
 * blocks, merged by physical groups of the matching dimension. export_openfoam_brep builds the
 * mesh before touching the disk, then writes either a whole new case through a temporary folder or
 * only polyMesh into an existing case, adding missing system files and a ParaView opener.
 */
#include "platform/core/model/io/openfoam_brep_output.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <absl/strings/str_cat.h>

#include "platform/core/basic/file_error.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/basic/output_folder.h"
#include "platform/core/basic/text_output.h"
#include "platform/core/model/io/solver_mesh.h"
#include "platform/core/model/io/solver_names.h"

namespace ostra {
namespace {

// One polyMesh face, known by its owner cell and that cell's facet; its vertices are read from the
// owner's facet when written.
struct Face {
    index_t owner;
    index_t neighbour;  // NO_ID on the boundary
    index_t patch;      // NO_ID inside
    local_index_t owner_facet;
};

// A run of consecutive boundary faces in faces_ after order_faces: start is the first face index,
// size the run length.
struct Patch {
    std::string name;
    index_t start;
    index_t size;
};

// A cell's facet: the faces are found by sorting these by key.
struct CellFacet {
    SolverMesh::FaceKey key;
    index_t cell;
    local_index_t facet;

    // Sorting by key makes equal keys adjacent; ties on key are broken by cell, so the first of a
    // shared pair, taken as owner, is the cell with the lower index.
    bool operator<(const CellFacet& other) const {
        return std::tie(key, cell, facet) < std::tie(other.key, other.cell, other.facet);
    }
};

// The note line is written only when a note is given.
void write_header(TextOutput& out, std::string_view type, std::string_view location,
                  std::string_view object, std::string_view note = {}) {
    out << "FoamFile\n{\n"
        << "    version     2.0;\n"
        << "    format      ascii;\n"
        << "    class       " << type << ";\n";
    if (!note.empty()) out << "    note        \"" << note << "\";\n";
    out << "    location    \"" << location << "\";\n"
        << "    object      " << object << ";\n}\n\n";
}

constexpr std::string_view poly_mesh = "constant/polyMesh";

// Where the surfaces' faces (patches) or the blocks' cells (zones) go: one
// region per group of the components' dimension, in group order, then one
// per component in no group.
struct Regions {
    std::vector<std::string> names;
    // Per component in model order.
    std::vector<index_t> of_component;
};

// A component's region is the index, among groups of this dimension only, of the first group that
// lists it, e.g. with groups A(2), B(3), C(2) at dimension 2 the labels are [A, C] and a surface
// in C gets region 1.
template <typename Range>
Regions regions(const Range& components, const std::vector<std::string>& component_names,
                const PhysicalGroups& groups, int dimension) {
    Regions result;
    std::vector<std::string> labels;
    for (const auto& group : groups) {
        if (group.dimension == dimension) labels.push_back(physical_group_label(group));
    }
    const auto nb_groups = static_cast<index_t>(labels.size());
    index_t component = 0;
    for (const auto& member : components) {
        index_t region = 0;
        for (const auto& group : groups) {
            if (group.dimension != dimension) continue;
            if (std::find(group.members.begin(), group.members.end(), member.id()) !=
                group.members.end())
                break;
            ++region;
        }
        // A component in no group of this dimension gets a region of its own after all group
        // regions, labelled with its component name.
        if (region == nb_groups) {
            region = static_cast<index_t>(labels.size());
            labels.push_back(component_names[component]);
        }
        result.of_component.push_back(region);
        ++component;
    }
    // The component names are solver names already: unchanged without groups.
    std::vector<std::string_view> names(labels.begin(), labels.end());
    result.names = solver_names(names, dimension == 2 ? "patch" : "zone");
    return result;
}

class FoamMesh {
public:
    // All conversion happens here, so write() is const and any error arises before a file is
    // written.
    FoamMesh(const BRep& brep, const PhysicalGroups& groups) : mesh_(solver_mesh(brep)) {
        const auto kept = groups_in_model(groups, brep);
        // Patches and zones must exist before find_faces, which stores patch indices on the
        // boundary faces.
        patches_of_surfaces_ = regions(brep.surfaces(), mesh_.surface_names, kept, 2);
        zones_of_blocks_ = regions(brep.blocks(), mesh_.block_names, kept, 3);
        find_faces();
        order_faces();
    }

    void write(const std::string& folder) const {
        write_points(folder);
        write_faces(folder);
        write_owner_and_neighbour(folder);
        write_boundary(folder);
        write_cell_zones(folder);
    }

private:
    // Gathers every facet of every cell, sorts them, then walks runs of equal keys: a run of 2 is
    // an internal face, a run of 1 a boundary face.
    void find_faces() {
        std::vector<CellFacet> facets;
        for (index_t cell = 0; cell < mesh_.cells.size(); ++cell) {
            const auto& descriptor = cell_descriptor(mesh_.cells[cell].type);
            for (local_index_t facet = 0; facet < descriptor.nb_facets; ++facet) {
                facets.push_back(
                    {SolverMesh::facet_key(mesh_.cells[cell], facet), cell, facet});
            }
        }
        std::sort(facets.begin(), facets.end());
        // One past the last named patch, so faces on no surface sort after every surface patch in
        // order_faces.
        const auto default_patch =
            static_cast<index_t>(patches_of_surfaces_.names.size());
        for (std::size_t first = 0; first < facets.size();) {
            auto end = first + 1;
            while (end < facets.size() && facets[end].key == facets[first].key) ++end;
            const auto& owner = facets[first];
            // Three or more cells on one facet cannot be expressed, since an OpenFOAM face has one
            // owner and at most one neighbour.
            if (end - first > 2) {
                throw OpenOstraPlatformException(
                    "IO", absl::StrCat("[export_openfoam_brep] a facet of cell ",
                                       owner.cell, " is shared by ", end - first,
                                       " cells; OpenFOAM faces have two at most"));
            }
            if (end - first == 2) {
                faces_.push_back(
                    {owner.cell, facets[first + 1].cell, NO_ID, owner.facet});
            } else {
                // An empty result means the facet lies on no surface; otherwise the surface index
                // picks its region from of_component, which is in model order.
                const auto surface = mesh_.surface_of(owner.key);
                faces_.push_back(
                    {owner.cell, NO_ID,
                     surface ? patches_of_surfaces_.of_component[*surface] : default_patch,
                     owner.facet});
            }
            first = end;
        }
    }

    void order_faces() {
        // Internal faces first, then the boundary faces patch by patch.
        std::sort(faces_.begin(), faces_.end(), [](const Face& a, const Face& b) {
            // Internal faces map to 0 and patch p to p + 1, so internal faces come first and
            // patches follow in index order; within each, faces sort by owner, neighbour and
            // facet.
            const auto group = [](const Face& face) {
                return face.patch == NO_ID ? index_t{0} : face.patch + 1;
            };
            return std::tuple{group(a), a.owner, a.neighbour, a.owner_facet} <
                   std::tuple{group(b), b.owner, b.neighbour, b.owner_facet};
        });
        // After the sort, the internal faces form the prefix, so their count is also the index of
        // the first boundary face.
        nb_internal_faces_ = static_cast<index_t>(
            std::count_if(faces_.begin(), faces_.end(),
                          [](const Face& face) { return face.patch == NO_ID; }));
        // The patch names are unique already: only the last one can change.
        const auto& patch_names = patches_of_surfaces_.names;
        auto names = std::vector<std::string_view>(patch_names.begin(), patch_names.end());
        names.push_back("defaultFaces");
        // defaultFaces is made distinct from the patch names by solver_names; it is used only if
        // some face carries default_patch.
        const auto default_name = solver_names(names, "patch").back();
        // Each change of patch between consecutive faces opens a new entry, so a patch with no
        // faces gets no entry in boundary.
        for (index_t face = nb_internal_faces_; face < faces_.size(); ++face) {
            const auto patch = faces_[face].patch;
            if (face == nb_internal_faces_ || faces_[face - 1].patch != patch) {
                patches_.push_back(
                    {patch < patch_names.size() ? patch_names[patch] : default_name, face,
                     0});
            }
            ++patches_.back().size;
        }
    }

    void write_points(const std::string& folder) const {
        TextOutput out{folder + "/points"};
        write_header(out, "vectorField", poly_mesh, "points");
        out << mesh_.points.size() << "\n(\n";
        for (const auto& point : mesh_.points) {
            out << '(' << point.value(0) << ' ' << point.value(1) << ' ' << point.value(2)
                << ")\n";
        }
        out << ")\n";
        out.commit();
    }

    void write_faces(const std::string& folder) const {
        TextOutput out{folder + "/faces"};
        write_header(out, "faceList", poly_mesh, "faces");
        out << faces_.size() << "\n(\n";
        for (const auto& face : faces_) {
            const auto& cell = mesh_.cells[face.owner];
            const auto& descriptor = cell_descriptor(cell.type);
            const auto size = descriptor.facet_sizes[face.owner_facet];
            const auto& local = descriptor.facet_vertices[face.owner_facet];
            // The cell's facets face into it; faces point out of their owner.
            out << size << '(';
            // Facet vertices are written in reverse, e.g. local {0, 1, 2} as 3(p2 p1 p0), turning
            // the inward facet into a face pointing out of its owner.
            for (local_index_t k = size; k-- > 0;) {
                out << cell.points[local[k]] << (k > 0 ? ' ' : ')');
            }
            out << '\n';
        }
        out << ")\n";
        out.commit();
    }

    // The point, cell, face and internal face counts go into the header note of owner and
    // neighbour.
    std::string note() const {
        return absl::StrCat("nPoints:", mesh_.points.size(),
                            " nCells:", mesh_.cells.size(), " nFaces:", faces_.size(),
                            " nInternalFaces:", nb_internal_faces_);
    }

    void write_owner_and_neighbour(const std::string& folder) const {
        TextOutput owner{folder + "/owner"};
        write_header(owner, "labelList", poly_mesh, "owner", note());
        owner << faces_.size() << "\n(\n";
        for (const auto& face : faces_) owner << face.owner << '\n';
        owner << ")\n";
        owner.commit();

        TextOutput neighbour{folder + "/neighbour"};
        write_header(neighbour, "labelList", poly_mesh, "neighbour", note());
        // neighbour lists only the internal faces, which order_faces placed first.
        neighbour << nb_internal_faces_ << "\n(\n";
        for (index_t face = 0; face < nb_internal_faces_; ++face) {
            neighbour << faces_[face].neighbour << '\n';
        }
        neighbour << ")\n";
        neighbour.commit();
    }

    void write_boundary(const std::string& folder) const {
        TextOutput out{folder + "/boundary"};
        write_header(out, "polyBoundaryMesh", poly_mesh, "boundary");
        out << patches_.size() << "\n(\n";
        for (const auto& patch : patches_) {
            // Every patch, the default one included, is written with type patch.
            out << "    " << patch.name << "\n    {\n        type            patch;\n"
                << "        nFaces          " << patch.size << ";\n"
                << "        startFace       " << patch.start << ";\n    }\n";
        }
        out << ")\n";
        out.commit();
    }

    void write_cell_zones(const std::string& folder) const {
        TextOutput out{folder + "/cellZones"};
        write_header(out, "regIOobject", poly_mesh, "cellZones");
        const auto& zones = zones_of_blocks_;
        out << zones.names.size() << "\n(\n";
        // Cells are bucketed by their block's zone; a zone with no cells is still written with an
        // empty label list.
        std::vector<std::vector<index_t>> cells(zones.names.size());
        for (index_t cell = 0; cell < mesh_.cells.size(); ++cell)
            cells[zones.of_component[mesh_.cells[cell].block]].push_back(cell);
        for (index_t zone = 0; zone < zones.names.size(); ++zone) {
            out << zones.names[zone] << "\n{\n    type cellZone;\n"
                << "    cellLabels List<label> " << cells[zone].size() << "\n(\n";
            for (const auto cell : cells[zone]) out << cell << '\n';
            out << ")\n;\n}\n";
        }
        out << ")\n";
        out.commit();
    }

    SolverMesh mesh_;
    Regions patches_of_surfaces_;
    Regions zones_of_blocks_;
    std::vector<Face> faces_;
    index_t nb_internal_faces_{0};
    std::vector<Patch> patches_;
};

void make_folder(const std::filesystem::path& path) {
    std::error_code error;
    // The error_code overload reports failure through error instead of throwing; an existing
    // folder is not an error.
    std::filesystem::create_directories(path, error);
    if (error) {
        throw FileError(
            path.string(), error,
            absl::StrCat(path.string(), ": cannot create the folder: ", error.message()));
    }
}

// The system files OpenFOAM's utilities (checkMesh, renumberMesh, ...) need
// to run in the case, with neutral settings; solvers need the user's own.
struct SystemFile {
    std::string_view name;
    std::string_view content;
};
// fvSolution gets only the header, as an empty dictionary.
constexpr std::array<SystemFile, 3> SYSTEM_FILES{{
    {"controlDict",
     "application     checkMesh;\nstartFrom       startTime;\nstartTime       0;\n"
     "stopAt          endTime;\nendTime         1;\ndeltaT          1;\n"
     "writeControl    timeStep;\nwriteInterval   1;\n"},
    {"fvSchemes",
     "ddtSchemes           { default steadyState; }\n"
     "gradSchemes          { default Gauss linear; }\n"
     "divSchemes           { default none; }\n"
     "laplacianSchemes     { default Gauss linear corrected; }\n"
     "interpolationSchemes { default linear; }\n"
     "snGradSchemes        { default corrected; }\n"},
    {"fvSolution", ""},
}};

// Writes the system files the folder does not have yet.
void write_missing_system_files(const std::filesystem::path& system) {
    // Existing files are left as they are so the user's settings survive; an error while checking
    // existence counts as a missing file.
    make_folder(system);
    for (const auto& file : SYSTEM_FILES) {
        const auto path = system / file.name;
        std::error_code ignored;
        if (std::filesystem::exists(path, ignored)) continue;
        TextOutput out{path.string()};
        write_header(out, "dictionary", "system", file.name);
        out << file.content;
        out.commit();
    }
}

// ParaView opens a case through a file named *.foam inside it, empty: named
// after the case, as "x.foam/x.foam" for the case x.foam.
std::filesystem::path paraview_opener(const std::filesystem::path& case_path) {
    // A trailing separator leaves an empty filename, so the parent is used: "runs/x.foam/" gives
    // "x.foam", and "cavity" gives "cavity.foam".
    auto name = case_path.lexically_normal();
    if (name.filename().empty()) name = name.parent_path();
    return std::filesystem::path{name.filename().stem()}.concat(".foam");
}

void write_missing_paraview_opener(const std::filesystem::path& folder,
                                   const std::filesystem::path& opener) {
    std::error_code ignored;
    // An existing opener is kept unchanged.
    if (std::filesystem::exists(folder / opener, ignored)) return;
    TextOutput out{(folder / opener).string()};
    out.commit();
}

}  // namespace

void export_openfoam_brep(const BRep& brep, std::string_view case_folder) {
    export_openfoam_brep(brep, case_folder, {});
}

void export_openfoam_brep(const BRep& brep, std::string_view case_folder,
                          const PhysicalGroups& groups) {
    // Built first, so a conversion error, such as a facet shared by three cells, leaves the disk
    // untouched.
    const FoamMesh mesh{brep, groups};
    const std::filesystem::path case_path{case_folder};
    std::error_code ignored;
    // An error while checking existence is treated as an absent case.
    const bool new_case = !std::filesystem::exists(case_path, ignored);
    if (!new_case && !std::filesystem::is_directory(case_path, ignored)) {
        throw OpenOstraPlatformException(
            "IO",
            absl::StrCat(case_path.string(), ": not a folder; an OpenFOAM case is one"));
    }
    // A new case is written whole into the output folder's temporary path and appears only at
    // commit.
    if (new_case) {
        OutputFolder folder{case_path.string()};
        const std::filesystem::path root{folder.temporary_path()};
        make_folder(root / "constant" / "polyMesh");
        mesh.write((root / "constant" / "polyMesh").string());
        write_missing_system_files(root / "system");
        write_missing_paraview_opener(root, paraview_opener(case_path));
        folder.commit();
        return;
    }
    // In an existing case only polyMesh is replaced through OutputFolder; constant is created
    // first as its parent, and the system files and opener are added after the commit, only where
    // missing.
    make_folder(case_path / "constant");
    OutputFolder folder{(case_path / "constant" / "polyMesh").string()};
    mesh.write(folder.temporary_path());
    folder.commit();
    write_missing_system_files(case_path / "system");
    write_missing_paraview_opener(case_path, paraview_opener(case_path));
}

}  // namespace ostra
