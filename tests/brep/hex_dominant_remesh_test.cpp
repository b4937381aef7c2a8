#include "brep/hex_dominant_remesh.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <typeinfo>

#include "analysis/output_check.h"
#include "brep/ostra_hybrid_brep_exception.h"
#include "brep/ostra_hybrid_brep_library.h"
#include "platform/core/mesh/hybrid_solid_file.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/mesh/solid_mesh_builder.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/brep_clone.h"
#include "platform/core/model/brep_topology_check.h"
#include "platform/core/model/helpers/brep_scaling.h"
#include "platform/core/model/io/brep_file.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/remeshing/constant_metric.h"

namespace ostra {
namespace {

// Any metric that is not a ConstantMetric<3>.
class OtherMetric final : public Metric<3> {
public:
    double length(const Point<3>&, const Vector<3>&) const override { return 1; }
    std::array<double, 3> grid_lengths() const override { return {1, 1, 1}; }
    CoordinateSystem<3> coordinate_system(const Point<3>&) const override { return {}; }
};

class HexDominantRemeshTest : public testing::Test {
protected:
    static void SetUpTestSuite() { OstraHybridBRepLibrary::initialize(); }
};

double brep_volume(const BRep& model) {
    double volume = 0;
    for (const auto& block : model.blocks()) {
        const auto& mesh = block.mesh();
        for (index_t p = 0; p < mesh.nb_polyhedra(); ++p)
            volume += mesh.polyhedron_volume(p);
    }
    return volume;
}

TEST_F(HexDominantRemeshTest, RefusesAModelWithAnEmptyBlockBeforeLookingAtTheMetric) {
    auto model = create_tetrahedral_box_model({});
    BRepBuilder{model}.add_block();
    const auto nb_vertices = model.nb_unique_vertices();
    for (const auto remesh :
         {+[](BRep&m, const Metric<3>&metric) { hex_dominant_remesh(m, metric); },
          +[](BRep&m, const Metric<3>&metric) {
              hex_dominant_remesh_following_attribute(m, metric, "any");
          }}) {
        try {
            remesh(model, OtherMetric{});
            ADD_FAILURE() << "no exception";
        } catch (const OstraHybridBRepException& error) {
            EXPECT_STREQ(error.what(),
                         "[hex_dominant_remesh] Input BRep should be meshed.");
            EXPECT_EQ(error.code(), 0);
        }
    }
    EXPECT_EQ(model.nb_unique_vertices(), nb_vertices);
}

TEST_F(HexDominantRemeshTest, RefusesAMetricThatIsNotConstant) {
    auto model = create_tetrahedral_box_model({});
    const auto nb_vertices = model.nb_unique_vertices();
    EXPECT_THROW(hex_dominant_remesh(model, OtherMetric{}), std::bad_cast);
    EXPECT_EQ(model.nb_unique_vertices(), nb_vertices);
    // A model without blocks passes the meshed check: the metric is looked at.
    BRep empty;
    EXPECT_THROW(hex_dominant_remesh(empty, OtherMetric{}), std::bad_cast);
}

// The model as a file's bytes: what "untouched" compares.
std::string native_bytes(const BRep& model) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("untouched_" + std::to_string(::getpid()) + ".vx_brep");
    save_brep_file(model, path.string());
    std::ifstream file{path, std::ios::binary};
    std::string bytes{std::istreambuf_iterator<char>{file}, {}};
    std::filesystem::remove(path);
    return bytes;
}

// Each refused input ends in RemeshInputError naming what is wrong, before
// anything is written or changed; the cases that crashed or ran on with
// garbage before the checks moved into the library.
TEST_F(HexDominantRemeshTest, RefusesBadInputWithTheModelUntouched) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The box's grid points (unique vertex i + 3 (j + 3 k) at (i, j, k))
    // mirrored: every tetrahedron inverted.
    const auto mirrored = [](BRep& model) {
        BRepBuilder builder{model};
        for (index_t v = 0; v < model.nb_unique_vertices(); ++v) {
            const double i = v % 3;
            const double j = (v / 3) % 3;
            const double k = v / 9;
            builder.set_point(v, Point<3>{{-i, j, k}});
        }
    };
    const struct {
        const char* what;
        std::function<void(BRep&)> damage;
        double size;
        const char* message;
        // Refused by the overloads without options too (they must not crash).
        bool always;
    } cases[] = {
        {"no block", [](BRep& model) { model = BRep{}; }, 0.25, "the model has no block",
         true},
        {"not a number",
         [nan](BRep& model) {
             BRepBuilder{model}.set_point(0, Point<3>{{nan, 0, 0}});
         },
         0.25, "coordinates that are not finite", true},
        {"beyond 1e100",
         [](BRep& model) {
             BRepBuilder{model}.set_point(0, Point<3>{{1e150, 0, 0}});
         },
         0.25, "not below 1e100", true},
        {"all inverted", mirrored, 0.25, "inverted", false},
        {"size too small", [](BRep&) {}, 1e-4, "would give about", false},
        {"size far beyond the part", [](BRep&) {}, 1e14,
         "the target size 1e+14 is more than 1000 times the model's extent", false},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.what);
        auto model = create_tetrahedral_box_model({});
        test_case.damage(model);
        const auto before = native_bytes(model);
        const ConstantMetric<3> metric{test_case.size};
        EXPECT_THAT([&] { hex_dominant_remesh(model, metric, RemeshOptions::best()); },
                    testing::ThrowsMessage<RemeshInputError>(
                        testing::HasSubstr(test_case.message)));
        EXPECT_THAT(
            [&] {
                hex_dominant_remesh_following_attribute(model, metric, "any",
                                                        RemeshOptions::best());
            },
            testing::Throws<RemeshInputError>());
        if (test_case.always) {
            EXPECT_THAT([&] { hex_dominant_remesh(model, metric); },
                        testing::ThrowsMessage<RemeshInputError>(
                            testing::HasSubstr(test_case.message)));
        }
        EXPECT_TRUE(native_bytes(model) == before);
    }
    EXPECT_FALSE(std::filesystem::exists("param.vx_brep"));
}

// A remesh that fails part-way (here its snapshots cannot be written) leaves
// the model as it was: the options overload works on a copy.
TEST_F(HexDominantRemeshTest, AFailureLeavesTheModelAsItWas) {
    auto model = create_tetrahedral_box_model({});
    const auto before = native_bytes(model);
    const auto file = std::filesystem::temp_directory_path() /
                      ("not_a_folder_" + std::to_string(::getpid()));
    std::ofstream{file} << "a file";
    auto options = RemeshOptions::best();
    options.snapshot_folder = file / "snapshots";
    EXPECT_THROW(hex_dominant_remesh(model, ConstantMetric<3>{0.5}, options),
                 std::filesystem::filesystem_error);
    EXPECT_TRUE(native_bytes(model) == before);
    std::filesystem::remove(file);
}

// A part drawn in millimetres is remeshed at a reference scale; what the
// snapshots show must still be where the part is.
TEST_F(HexDominantRemeshTest, SnapshotsAreInTheModelsUnits) {
    auto model = load_brep_file(std::string{OSTRA_DATA_DIR} + "/cube.msh");
    scale_brep(model, 1000.);
    const auto folder = std::filesystem::temp_directory_path() /
                        ("snapshots_in_mm_" + std::to_string(::getpid()));
    auto options = RemeshOptions::best();
    options.snapshot_folder = folder;
    hex_dominant_remesh(model, ConstantMetric<3>{250.}, options);

    const auto reaches_the_far_corner = [](const BoundingBox<3>& box) {
        return std::abs(box.max()[0] - 1000.) < 1. && std::abs(box.min()[0]) < 1.;
    };
    const auto hexes = load_hybrid_solid((folder / "hexes.vx_hso3d").string());
    EXPECT_TRUE(reaches_the_far_corner(hexes->bounding_box())) << "hexes.vx_hso3d";
    for (const auto* snapshot : {"param", "decim", "relax", "quad", "hex"}) {
        const auto saved =
            load_brep_file((folder / (std::string{snapshot} + ".vx_brep")).string());
        EXPECT_TRUE(reaches_the_far_corner(saved.blocks().begin()->mesh().bounding_box()))
            << snapshot;
    }
    std::filesystem::remove_all(folder);
}

// The caller's hook runs after the element computation, inside the sampling
// phase (after the samplers, the decimation and each relaxation pass), after
// it and once more before the result replaces the model; stopping at any of
// them leaves the model as it was.
TEST_F(HexDominantRemeshTest, StoppingBetweenPhasesLeavesTheModelAsItWas) {
    struct Stop {};
    const ConstantMetric<3> metric{0.5};
    auto options = RemeshOptions::best();
    options.snapshot_folder = std::filesystem::temp_directory_path() /
                              ("between_phases_" + std::to_string(::getpid()));
    int nb_calls = 0;
    options.between_phases = [&nb_calls] { ++nb_calls; };
    auto remeshed = create_tetrahedral_box_model({});
    hex_dominant_remesh(remeshed, metric, options);
    const int nb_steps = nb_calls;
    EXPECT_GE(nb_steps, 3 + 3);
    for (int stop_at = 1; stop_at <= nb_steps; ++stop_at) {
        SCOPED_TRACE(stop_at);
        auto model = create_tetrahedral_box_model({});
        const auto before = native_bytes(model);
        nb_calls = 0;
        options.between_phases = [&nb_calls, stop_at] {
            if (++nb_calls == stop_at) throw Stop{};
        };
        EXPECT_THROW(hex_dominant_remesh(model, metric, options), Stop);
        EXPECT_EQ(nb_calls, stop_at);
        EXPECT_TRUE(native_bytes(model) == before);
    }
    std::filesystem::remove_all(*options.snapshot_folder);
}

// What the result must pass before it replaces the model, on broken meshes
// made from a sound one.
TEST_F(HexDominantRemeshTest, TheOutputCheckFindsOpenAndSharedFacets) {
    const auto sound = create_tetrahedral_box_model({});
    EXPECT_THAT(find_output_problems(sound), testing::IsEmpty());
    const auto& block = *sound.blocks().begin();
    const struct {
        const char* what;
        std::function<void(SolidMeshBuilder<3>&, const SolidMesh<3>&)> damage;
        const char* problem;
    } cases[] = {
        {"a tetrahedron removed",
         [](SolidMeshBuilder<3>& builder, const SolidMesh<3>& mesh) {
             std::vector<bool> removed(mesh.nb_polyhedra(), false);
             removed[mesh.nb_polyhedra() / 2] = true;
             builder.delete_polyhedra(removed);
         },
         "polyhedron facets are open"},
        {"a tetrahedron twice",
         [](SolidMeshBuilder<3>& builder, const SolidMesh<3>& mesh) {
             const auto vertices = mesh.polyhedron_vertices(0);
             builder.create_polyhedron(
                 CellType::tetrahedron,
                 std::vector<index_t>(vertices.begin(), vertices.end()));
         },
         "facets are shared by more than two polyhedra"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.what);
        auto model = clone(sound);
        BRepBuilder builder{model};
        auto& mesh = builder.modifiable_block(block.id()).modifiable_mesh();
        SolidMeshBuilder<3> mesh_builder{mesh};
        test_case.damage(mesh_builder, mesh);
        EXPECT_THAT(find_output_problems(model),
                    testing::Contains(testing::HasSubstr(test_case.problem)));
    }
}

TEST_F(HexDominantRemeshTest, TheAttributeVariantRefusesAMissingAttribute) {
    auto model = create_tetrahedral_box_model({});
    EXPECT_THAT(
        [&] {
            hex_dominant_remesh_following_attribute(model, ConstantMetric<3>{0.5},
                                                    "temperature", RemeshOptions::best());
        },
        testing::ThrowsMessage<RemeshInputError>(
            testing::HasSubstr("no block has a double vertex attribute named "
                               "'temperature'")));
}

// Runs in a folder of its own: the remesh writes its snapshots there.
class RemeshRun {
public:
    explicit RemeshRun(const std::string& name)
        : previous_(std::filesystem::current_path()),
          folder_(std::filesystem::current_path() / name) {
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
    }
    ~RemeshRun() { std::filesystem::current_path(previous_); }

    // The remeshed model saved as MSH (which holds no uuid, unlike the
    // native file: each load names the components anew), as bytes.
    static std::string bytes(const BRep& model) {
        save_brep_file(model, "result.msh");
        std::ifstream file{"result.msh", std::ios::binary};
        return {std::istreambuf_iterator<char>{file}, {}};
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};

TEST_F(HexDominantRemeshTest, CubeBecomesConformingHexDominantAndRepeats) {
    std::string first_run;
    for (const auto* name : {"remesh_first", "remesh_second"}) {
        const RemeshRun run{name};
        auto model = load_brep_file(std::string{OSTRA_DATA_DIR} + "/cube.msh");
        hex_dominant_remesh(model, ConstantMetric<3>{0.25}, RemeshOptions::best());

        EXPECT_TRUE(check_brep_topology(model).empty());
        std::map<CellType, double> volumes;
        for (const auto& block : model.blocks()) {
            const auto& mesh = block.mesh();
            for (index_t p = 0; p < mesh.nb_polyhedra(); ++p) {
                EXPECT_GT(mesh.polyhedron_volume(p), 0) << "polyhedron " << p;
                volumes[mesh.polyhedron_type(p)] += mesh.polyhedron_volume(p);
            }
        }
        double volume = 0;
        for (const auto& [type, type_volume] : volumes) volume += type_volume;
        EXPECT_NEAR(volume, 1., 1e-3);
        // The best settings give the cube a perfect grid of hexahedra.
        EXPECT_NEAR(volumes[CellType::hexahedron], 1., 1e-9);
        for (const auto* snapshot : {"param", "decim", "relax", "quad", "hex"}) {
            EXPECT_TRUE(std::filesystem::exists(std::string{snapshot} + ".vx_brep"))
                << snapshot;
        }
        const auto bytes = RemeshRun::bytes(model);
        if (first_run.empty()) {
            first_run = bytes;
        } else {
            EXPECT_TRUE(bytes == first_run) << "the second run differs";
        }
    }
}

// At 0.35 stage one gives the stacked boxes hexahedra whose facet lies both
// on the middle box's top face and on the face under the top box: such a
// hexahedron is left to the tetrahedra rather than ending the remesh.
TEST_F(HexDominantRemeshTest, AHexFacetOnTwoSurfacesIsLeftToTheTetrahedra) {
    const RemeshRun run{"remesh_stacked"};
    const auto stacked =
        load_brep_file(std::string{OSTRA_DATA_DIR} + "/stacked_boxes.msh");
    auto options = RemeshOptions::best();
    auto model = clone(stacked);
    hex_dominant_remesh(model, ConstantMetric<3>{0.35}, options);
    EXPECT_THAT(find_output_problems(model), testing::IsEmpty());
    EXPECT_NEAR(brep_volume(model), 1.125, 1e-3);

    options.combining.blocks.skip_ambiguous_facets = false;
    model = clone(stacked);
    EXPECT_THROW(hex_dominant_remesh(model, ConstantMetric<3>{0.35}, options),
                 OstraHybridBRepException);
}

// On the cylinder at 0.2 a vertex of the curved wall stands in the way of a
// hexahedron edge inside the block: only collapsing it a little off the wall
// lets that hexahedron be built, and the volume stays (with the elements of
// the model's own tetrahedra at the size asked for, reaching cells turned
// down by a chord share of 0.03: those put that hexahedron there; the
// collapse into any neighbour would build it too).
TEST_F(HexDominantRemeshTest, WallVertexInTheWayMayLeaveTheWallSlightly) {
    const RemeshRun run{"remesh_wall"};
    const auto nb_hexahedra = [](double deviation) {
        auto model = load_brep_file(std::string{OSTRA_DATA_DIR} + "/cylinder.msh");
        const auto volume = brep_volume(model);
        auto options = RemeshOptions::best();
        options.elements.refinement_fraction = 0.;
        options.elements.parameterization.size_factors = {};
        options.elements.parameterization.reach_chord_share = 0.03;
        options.combining.blocks.boundary_collapse_deviation = deviation;
        options.combining.blocks.collapse_into_any_neighbour = false;
        hex_dominant_remesh(model, ConstantMetric<3>{0.2}, options);
        EXPECT_NEAR(brep_volume(model) / volume, 1., 1e-3) << deviation;
        index_t count = 0;
        for (const auto& block : model.blocks()) {
            const auto& mesh = block.mesh();
            for (index_t p = 0; p < mesh.nb_polyhedra(); ++p)
                count += mesh.polyhedron_type(p) == CellType::hexahedron ? 1 : 0;
        }
        return count;
    };
    const auto allowed =
        internal::BlockCombiningOptions::best().boundary_collapse_deviation;
    ASSERT_GT(allowed, 0);
    EXPECT_GT(nb_hexahedra(allowed), nb_hexahedra(0));
}

// The remesh runs at one reference scale: a cube drawn 2^k times larger and
// meshed 2^k times coarser gives the same mesh, 2^k times larger, down to
// scales where distances are tiny or huge numbers.
TEST_F(HexDominantRemeshTest, MeshesAPartTheSameWhateverItsUnit) {
    const RemeshRun run{"remesh_scaled"};
    const auto cube = std::string{OSTRA_DATA_DIR} + "/cube.msh";
    auto model = load_brep_file(cube);
    hex_dominant_remesh(model, ConstantMetric<3>{0.25}, RemeshOptions::best());
    const auto expected = RemeshRun::bytes(model);
    for (const int exponent : {10, -170, 170}) {
        SCOPED_TRACE(exponent);
        const auto factor = std::ldexp(1., exponent);
        auto scaled = load_brep_file(cube);
        scale_brep(scaled, factor);
        hex_dominant_remesh(scaled, ConstantMetric<3>{0.25 * factor},
                            RemeshOptions::best());
        scale_brep(scaled, 1. / factor);
        EXPECT_TRUE(RemeshRun::bytes(scaled) == expected);
    }
}

}  // namespace
}  // namespace ostra
