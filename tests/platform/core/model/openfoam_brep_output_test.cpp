/*
 * Exports the mixed-blocks fixture with export_openfoam_brep and reads the written polyMesh back
 * with a small parser. It checks the counts and the upper-triangular order of internal faces, and
 * that face normals point from owner to neighbour. It also checks that cells are closed with the
 * expected volumes, that patches follow one another and that each block has its cell zone. body
 * strips a file to its words; PolyMesh reads points, faces, owner, neighbour, boundary and
 * cellZones from those words, and derives face centres, area vectors and cell centres. A second
 * test checks that an existing case keeps everything except its polyMesh, and that paths that
 * cannot be a folder are rejected.
 */
#include "platform/core/model/io/openfoam_brep_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/basic/open_ostra_exception.h"
#include "tests/platform/core/model/mixed_blocks_fixture.h"

namespace ostra {
namespace {

using Vec = std::array<double, 3>;

Vec operator-(const Vec& a, const Vec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
            a[0] * b[1] - a[1] * b[0]};
}

// The words of a FoamFile after its header, parentheses, braces and ';'
// read as blanks.
std::istringstream body(const std::filesystem::path& file) {
    std::stringstream content;
    content << std::ifstream{file}.rdbuf();
    auto text = content.str();
    // A starts-with check: rfind from position 0 can only match at the front.
    EXPECT_EQ(text.rfind("FoamFile\n{", 0), 0U) << file;
    // Drops everything up to and including the end of the FoamFile header dictionary, the first
    // "}" at a line end.
    text = text.substr(text.find("}\n") + 2);
    for (auto& character : text) {
        // Brackets, braces and semicolons become blanks, so counts, labels and coordinates read as
        // plain words; "3(0 1 2)" reads as 3 0 1 2.
        if (std::string_view{"(){};"}.find(character) != std::string_view::npos)
            character = ' ';
    }
    return std::istringstream{text};
}

struct Patch {
    std::string name;
    // size is the patch's face count and start is the index of its first face.
    std::size_t size;
    std::size_t start;
};

// A polyMesh folder as OpenFOAM reads it.
struct PolyMesh {
    std::vector<Vec> points;
    std::vector<std::vector<std::size_t>> faces;
    std::vector<std::size_t> owner;
    std::vector<std::size_t> neighbour;
    std::vector<Patch> patches;
    // Cell labels for each zone name.
    std::map<std::string, std::vector<std::size_t>> zones;

    explicit PolyMesh(const std::filesystem::path& folder) {
        std::size_t count = 0;
        auto points_words = body(folder / "points");
        points_words >> count;
        points.resize(count);
        // Each point "(x y z)" reads as three numbers once the brackets are blanks.
        for (auto& point : points) points_words >> point[0] >> point[1] >> point[2];
        auto faces_words = body(folder / "faces");
        faces_words >> count;
        faces.resize(count);
        for (auto& face : faces) {
            // Each face is its vertex count followed by that many point labels.
            faces_words >> count;
            face.resize(count);
            for (auto& vertex : face) faces_words >> vertex;
        }
        read_labels(folder / "owner", owner);
        read_labels(folder / "neighbour", neighbour);
        auto boundary_words = body(folder / "boundary");
        boundary_words >> count;
        patches.resize(count);
        std::string word;
        for (auto& patch : patches) {
            // Reads the patch name, a keyword and the patch type, which must be patch. Then come a
            // keyword, the face count, a keyword and the start face, so the entries must appear in
            // that order.
            boundary_words >> patch.name >> word >> word;
            EXPECT_EQ(word, "patch");
            boundary_words >> word >> patch.size >> word >> patch.start;
        }
        auto zone_words = body(folder / "cellZones");
        zone_words >> count;
        for (std::size_t zone = 0; zone < count; ++zone) {
            std::string name;
            // Skips the four words between a zone's name and its label count.
            zone_words >> name >> word >> word >> word >> word;
            read_count_and_labels(zone_words, zones[name]);
        }
    }

    static void read_count_and_labels(std::istream& words,
                                      std::vector<std::size_t>& labels) {
        std::size_t count = 0;
        words >> count;
        labels.resize(count);
        for (auto& label : labels) words >> label;
    }
    static void read_labels(const std::filesystem::path& file,
                            std::vector<std::size_t>& labels) {
        auto words = body(file);
        read_count_and_labels(words, labels);
    }

    Vec face_centre(std::size_t face) const {
        Vec centre{};
        // Plain mean of the face's points.
        for (const auto vertex : faces[face]) {
            for (int k = 0; k < 3; ++k)
                centre[k] += points[vertex][k] / faces[face].size();
        }
        return centre;
    }
    // Area vector from the vertex order (right hand), by a fan around the
    // centre.
    Vec area(std::size_t face) const {
        const auto centre = face_centre(face);
        Vec sum{};
        const auto& vertices = faces[face];
        // Each edge and the centre form a triangle whose half cross product is its area vector.
        // For the unit square in z = 0, listed counter-clockwise, each of the four gives (0, 0,
        // 0.25) and the sum is (0, 0, 1).
        for (std::size_t k = 0; k < vertices.size(); ++k) {
            const auto part = cross(points[vertices[k]] - centre,
                                    points[vertices[(k + 1) % vertices.size()]] - centre);
            for (int d = 0; d < 3; ++d) sum[d] += part[d] / 2;
        }
        return sum;
    }
    std::size_t nb_cells() const {
        // Cells are numbered from 0, so the largest owner label plus one is the cell count.
        return *std::max_element(owner.begin(), owner.end()) + 1;
    }
    // The mean of the cell's points.
    std::vector<Vec> cell_centres() const {
        std::vector<std::vector<std::size_t>> cell_points(nb_cells());
        for (std::size_t face = 0; face < faces.size(); ++face) {
            for (const auto vertex : faces[face]) {
                cell_points[owner[face]].push_back(vertex);
                // Only the first neighbour.size() faces are internal and have a second cell; the
                // rest are boundary faces with one owner.
                if (face < neighbour.size())
                    cell_points[neighbour[face]].push_back(vertex);
            }
        }
        std::vector<Vec> centres;
        for (auto& list : cell_points) {
            std::sort(list.begin(), list.end());
            // Points shared by several faces of the cell are counted once.
            list.erase(std::unique(list.begin(), list.end()), list.end());
            Vec centre{};
            for (const auto vertex : list) {
                for (int k = 0; k < 3; ++k) centre[k] += points[vertex][k] / list.size();
            }
            centres.push_back(centre);
        }
        return centres;
    }
};

TEST(OpenFoamBRepOutput, MixedBlocksGiveAValidPolyMesh) {
    const auto folder = std::filesystem::path{testing::TempDir()} / "mixed.foam";
    // Removes the output of an earlier run.
    std::filesystem::remove_all(folder);
    export_openfoam_brep(test::make_mixed_blocks_model(), folder.string());
    EXPECT_TRUE(std::filesystem::exists(folder / "system" / "controlDict"));
    // The marker file is named after the folder's stem, with .foam added.
    EXPECT_TRUE(std::filesystem::exists(folder / "mixed.foam"));  // ParaView opens it
    const PolyMesh mesh{folder / "constant" / "polyMesh"};

    // 5 cells of 24 facets: 5 shared (hexahedron-pyramid, hexahedron-prism,
    // and three with the tetrahedra, two of them between the blocks).
    EXPECT_EQ(mesh.points.size(), 12U);
    // Hexahedron, pyramid, prism and two tetrahedra give 6 + 5 + 5 + 4 + 4 = 24 facets; the 5
    // shared ones are written once each, giving 19 faces, 5 of them internal.
    EXPECT_EQ(mesh.nb_cells(), 5U);
    EXPECT_EQ(mesh.faces.size(), 19U);
    ASSERT_EQ(mesh.owner.size(), 19U);
    ASSERT_EQ(mesh.neighbour.size(), 5U);

    // Internal faces must be in upper-triangular order: owner below neighbour, and (owner,
    // neighbour) pairs strictly increasing from face to face.
    for (std::size_t face = 0; face < mesh.neighbour.size(); ++face) {
        EXPECT_LT(mesh.owner[face], mesh.neighbour[face]);
        if (face > 0) {
            EXPECT_LT((std::pair{mesh.owner[face - 1], mesh.neighbour[face - 1]}),
                      (std::pair{mesh.owner[face], mesh.neighbour[face]}));
        }
    }

    // Normals from owner to neighbour (out of the domain on the boundary);
    // closed cells whose volumes (divergence theorem) are the fixture's.
    const auto centres = mesh.cell_centres();
    std::vector<Vec> closure(5, Vec{});
    std::vector<double> volumes(5, 0.);
    for (std::size_t face = 0; face < mesh.faces.size(); ++face) {
        SCOPED_TRACE(face);
        const auto area = mesh.area(face);
        const auto centre = mesh.face_centre(face);
        const auto owner = mesh.owner[face];
        // The face centre lies on the side the area vector points to, seen from the owner's
        // centre, so normals leave the owner.
        EXPECT_GT(dot(centre - centres[owner], area), 0.);
        // By the divergence theorem applied to the field x, a cell's volume is one third of the
        // sum of centre · area over its faces. The neighbour sees the face with the opposite
        // normal, hence the subtraction.
        volumes[owner] += dot(centre, area) / 3;
        // The area vectors of a closed cell add up to zero.
        for (int k = 0; k < 3; ++k) closure[owner][k] += area[k];
        if (face < mesh.neighbour.size()) {
            const auto neighbour = mesh.neighbour[face];
            EXPECT_GT(dot(centres[neighbour] - centre, area), 0.);
            volumes[neighbour] -= dot(centre, area) / 3;
            for (int k = 0; k < 3; ++k) closure[neighbour][k] -= area[k];
        }
    }
    const std::array<double, 5> expected_volumes{1., 1. / 6, .5, 1. / 12, 1. / 12};
    for (std::size_t cell = 0; cell < 5; ++cell) {
        // A tolerance of 1e-12 leaves room for rounding only.
        EXPECT_NEAR(volumes[cell], expected_volumes[cell], 1e-12) << cell;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(closure[cell][k], 0., 1e-12) << cell;
    }

    // The surface between the blocks is no patch; uncovered faces go to
    // defaultFaces; patches follow each other, faces by owner.
    ASSERT_EQ(mesh.patches.size(), 3U);
    const std::array<std::pair<std::string, std::size_t>, 3> patches{
        {{"bottom", 1}, {"surface_2", 1}, {"defaultFaces", 12}}};
    // Patches start after the 5 internal faces; 1 + 1 + 12 = 14 boundary faces bring the total to
    // 19.
    std::size_t start = 5;
    for (std::size_t patch = 0; patch < 3; ++patch) {
        EXPECT_EQ(mesh.patches[patch].name, patches[patch].first);
        EXPECT_EQ(mesh.patches[patch].size, patches[patch].second);
        EXPECT_EQ(mesh.patches[patch].start, start);
        // Within a patch, faces are sorted by owner.
        for (auto face = start + 1; face < start + mesh.patches[patch].size; ++face) {
            EXPECT_LE(mesh.owner[face - 1], mesh.owner[face]);
        }
        start += mesh.patches[patch].size;
    }
    // Face 5, the first boundary face, is the single bottom face and lies in z = 0.
    EXPECT_EQ(mesh.face_centre(5)[2], 0.);  // bottom
    // Face 6 is the single face of surface_2, owned by cell 3.
    EXPECT_EQ(mesh.owner[6], 3U);           // the first tetrahedron's triangle

    EXPECT_EQ(mesh.zones.size(), 2U);
    // Cells 0 to 2 form the first zone and cells 3 and 4 the second, so the cells of each block
    // are numbered together.
    EXPECT_THAT(mesh.zones.at("solid"), testing::ElementsAre(0U, 1U, 2U));
    EXPECT_THAT(mesh.zones.at("block_2"), testing::ElementsAre(3U, 4U));
}

TEST(OpenFoamBRepOutput, ReplacesThePolyMeshOnlyAndCompletely) {
    const auto model = test::make_mixed_blocks_model();
    const auto folder = std::filesystem::path{testing::TempDir()} / "existing_case";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "constant" / "polyMesh");
    std::filesystem::create_directories(folder / "system");
    // A stale file that the export must remove, and a controlDict that it must keep.
    std::ofstream{folder / "constant" / "polyMesh" / "stale"} << "old";
    std::ofstream{folder / "system" / "controlDict"} << "mine";

    // The trailing slash must change neither the folder nor the name of the marker file.
    export_openfoam_brep(model, folder.string() + "/");
    EXPECT_FALSE(std::filesystem::exists(folder / "constant" / "polyMesh" / "stale"));
    EXPECT_TRUE(std::filesystem::exists(folder / "constant" / "polyMesh" / "owner"));
    std::stringstream control;
    control << std::ifstream{folder / "system" / "controlDict"}.rdbuf();
    EXPECT_EQ(control.str(), "mine");
    // Nothing besides polyMesh may be written under constant.
    for (const auto& entry : std::filesystem::directory_iterator{folder / "constant"}) {
        EXPECT_EQ(entry.path().filename(), "polyMesh");
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "existing_case.foam"));

    // Not a folder, or not one that can be made.
    const auto file = std::filesystem::path{testing::TempDir()} / "plain_file";
    std::ofstream{file} << "not a folder";
    // A path naming a plain file cannot become a case folder, and neither can a path beneath one.
    EXPECT_THROW(export_openfoam_brep(model, file.string()), OpenOstraException);
    EXPECT_THROW(export_openfoam_brep(model, (file / "case.foam").string()),
                 OpenOstraException);
}

}  // namespace
}  // namespace ostra
