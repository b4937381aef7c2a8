/*
 * Exports the mixed-block fixture to an .inp file and reads it back as keyword cards, as a solver
 * would. The first test maps nodes, elements by type, and sets by keyword. It checks that each
 * element has a positive Jacobian at its centre and that the pyramid is written as a collapsed
 * eight-node brick. It also checks the element sets per block, the surfaces as element faces, and
 * the bottom node set. The second test shrinks the model so its coordinates print at their longest
 * and checks width and precision. The third checks that `InpOptions::best()` changes only the
 * hexahedron's element type.
 */
#include "platform/core/model/io/inp_brep_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/model/helpers/brep_scaling.h"
#include "tests/platform/core/model/mixed_blocks_fixture.h"

namespace ostra {
namespace {

using Vec = std::array<double, 3>;

// What a solver reads of an .inp file: keyword lines, each with its data
// lines split at commas.
struct Card {
    // The whole keyword line with its parameters, so lookups match exact strings such as "*NODE,
    // NSET=NALL".
    std::string keyword;
    std::vector<std::vector<std::string>> data;
};

// Lines starting with "**" are skipped. A line starting with '*' opens a new card. Any other line
// is split at commas, and each value loses its leading spaces, so "1, 3, 1" becomes {"1", "3",
// "1"}.
std::vector<Card> read_cards(const std::string& path) {
    std::ifstream file{path};
    std::vector<Card> cards;
    for (std::string line; std::getline(file, line);) {
        // `rfind(x, 0) == 0` tests for a prefix. This test must come before the '*' one, because
        // comment lines also start with '*'.
        if (line.rfind("**", 0) == 0) continue;
        if (line.rfind('*', 0) == 0) {
            cards.push_back({line, {}});
            continue;
        }
        std::vector<std::string> values;
        std::stringstream words{line};
        for (std::string value; std::getline(words, value, ',');) {
            values.push_back(value.substr(value.find_first_not_of(' ')));
        }
        cards.back().data.push_back(values);
    }
    return cards;
}

// The Jacobian determinant at the element's centre, from the solvers' shape
// functions: positive for a well-ordered element.
double centre_jacobian(const std::string& type, const std::vector<Vec>& x) {
    // `axes[axis]` is the derivative of position along one reference axis, filled one coordinate k
    // at a time.
    std::array<Vec, 3> axes{};
    for (int k = 0; k < 3; ++k) {
        // For a tetrahedron the derivatives are the three edges from node 0.
        if (type == "C3D4") {
            for (int axis = 0; axis < 3; ++axis) axes[axis][k] = x[axis + 1][k] - x[0][k];
        } else if (type == "C3D6") {
            axes[0][k] = x[1][k] - x[0][k] + x[4][k] - x[3][k];
            axes[1][k] = x[2][k] - x[0][k] + x[5][k] - x[3][k];
            axes[2][k] = x[3][k] + x[4][k] + x[5][k] - x[0][k] - x[1][k] - x[2][k];
        } else {
            // For an eight-node brick, at the centre each derivative is the nodes on the positive
            // face minus those on the negative face. The faces are 1, 2, 5, 6 for the first axis,
            // 2, 3, 6, 7 for the second, and 4-7 for the third.
            axes[0][k] = x[1][k] + x[2][k] + x[5][k] + x[6][k] - x[0][k] - x[3][k] -
                         x[4][k] - x[7][k];
            axes[1][k] = x[2][k] + x[3][k] + x[6][k] + x[7][k] - x[0][k] - x[1][k] -
                         x[4][k] - x[5][k];
            axes[2][k] = x[4][k] + x[5][k] + x[6][k] + x[7][k] - x[0][k] - x[1][k] -
                         x[2][k] - x[3][k];
        }
    }
    const auto& [a, b, c] = axes;
    // The triple product a · (b × c), which is the determinant of the three axes.
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
           a[2] * (b[0] * c[1] - b[1] * c[0]);
}

TEST(InpBRepOutput, MixedBlocksGiveSolverElementsAndSets) {
    const auto path = testing::TempDir() + "mixed.inp";
    export_inp_brep(test::make_mixed_blocks_model(), path);
    const auto cards = read_cards(path);

    std::map<std::size_t, Vec> nodes;
    std::map<std::string, std::vector<std::vector<std::size_t>>> elements;
    std::map<std::string, std::vector<std::string>> sets;
    for (const auto& card : cards) {
        // Each data line is the node id followed by x, y, z.
        if (card.keyword == "*NODE, NSET=NALL") {
            for (const auto& line : card.data) {
                nodes[std::stoul(line[0])] = {std::stod(line[1]), std::stod(line[2]),
                                              std::stod(line[3])};
            }
        } else if (card.keyword.rfind("*ELEMENT, TYPE=", 0) == 0) {
            // 15 is the length of "*ELEMENT, TYPE=", so the key is the bare type such as "C3D4".
            auto& list = elements[card.keyword.substr(15)];
            for (const auto& line : card.data) {
                list.emplace_back();
                // Element id first, then the node ids. The loop below starts at 1 to skip the id.
                for (const auto& value : line) list.back().push_back(std::stoul(value));
            }
        } else {
            // Every other card, such as element sets, surfaces and node sets, is keyed by its full
            // keyword line, with its values rejoined by single spaces.
            auto& values = sets[card.keyword];
            for (const auto& line : card.data) {
                std::string joined;
                for (const auto& value : line)
                    joined += (joined.empty() ? "" : " ") + value;
                values.push_back(joined);
            }
        }
    }

    // One node per fixture point.
    EXPECT_EQ(nodes.size(), 12U);
    ASSERT_EQ(elements["C3D4"].size(), 2U);
    ASSERT_EQ(elements["C3D6"].size(), 1U);
    ASSERT_EQ(elements["C3D8"].size(), 2U);  // the hexahedron, then the pyramid
    for (const auto& [type, list] : elements) {
        for (const auto& element : list) {
            std::vector<Vec> points;
            for (std::size_t k = 1; k < element.size(); ++k)
                points.push_back(nodes[element[k]]);
            // The type and element id are printed so a failure names the bad element.
            EXPECT_GT(centre_jacobian(type, points), 0.) << type << " " << element[0];
        }
    }
    const auto& pyramid = elements["C3D8"][1];
    // Entries 5 to 8 are the brick's top nodes, since entry 0 is the id. All four must be one
    // node, the apex at (.5, .5, 1.5).
    EXPECT_THAT(std::vector<std::size_t>(pyramid.begin() + 6, pyramid.end()),
                testing::Each(pyramid[5]));
    EXPECT_EQ(nodes[pyramid[5]], (Vec{.5, .5, 1.5}));

    // Block "solid": the prism, the hexahedron and the pyramid (1 to 3).
    EXPECT_THAT(sets["*ELSET, ELSET=solid, GENERATE"], testing::ElementsAre("1 3 1"));
    // GENERATE data reads first, last, step, so block_2 is elements 4 and 5.
    EXPECT_THAT(sets["*ELSET, ELSET=block_2, GENERATE"], testing::ElementsAre("4 5 1"));
    EXPECT_THAT(sets["*ELSET, ELSET=EALL, GENERATE"], testing::ElementsAre("1 5 1"));

    // Faces: the bottom is the brick's S1 (nodes 1-2-3-4); the triangle
    // (7, 11, 8) is the first tetrahedron's S3 (nodes 2-4-3); the prism top
    // between the blocks is the prism's S2 and the second tetrahedron's S1.
    EXPECT_THAT(sets["*SURFACE, NAME=bottom, TYPE=ELEMENT"],
                testing::ElementsAre("2 S1"));
    EXPECT_THAT(sets["*SURFACE, NAME=surface_2, TYPE=ELEMENT"],
                testing::ElementsAre("4 S3"));
    EXPECT_THAT(sets["*SURFACE, NAME=inter_face, TYPE=ELEMENT"],
                testing::ElementsAre("1 S2", "5 S1"));
    // Point 9, (2, .5, 0), also lies at z = 0. The x ≤ 1 check and the count of 4 show the set
    // holds only the bottom quadrangle's nodes.
    const auto& bottom = sets["*NSET, NSET=bottom"];
    ASSERT_EQ(bottom.size(), 1U);
    std::stringstream bottom_nodes{bottom.front()};
    int nb_bottom_nodes = 0;
    for (std::size_t node = 0; bottom_nodes >> node; ++nb_bottom_nodes) {
        EXPECT_EQ(nodes[node][2], 0.);
        EXPECT_LE(nodes[node][0], 1.);
    }
    EXPECT_EQ(nb_bottom_nodes, 4);
}

TEST(InpBRepOutput, CoordinatesFitTheTwentyCharactersCalculixReads) {
    auto model = test::make_mixed_blocks_model();
    // A tiny, negative, non-terminating scale gives each coordinate its longest printed form.
    scale_brep(model, -1e-40 / 3);
    const auto path = testing::TempDir() + "small.inp";
    export_inp_brep(model, path);
    const auto cards = read_cards(path);
    ASSERT_EQ(cards.at(0).keyword, "*NODE, NSET=NALL");
    for (const auto& line : cards[0].data) {
        // Fields 1 to 3 are the coordinates, so the node id is not limited.
        for (std::size_t k = 1; k < 4; ++k) EXPECT_LE(line[k].size(), 20U) << line[k];
    }
    // Node 2 is the point (1, 0, 0), the hexahedron's second vertex.
    const auto x = std::stod(cards[0].data.at(1).at(1));
    // A tolerance of 1e-52 against a value near 3.3e-41 requires about 11 significant digits to
    // survive the width limit.
    EXPECT_NEAR(x, -1e-40 / 3, 1e-52);
}

TEST(InpBRepOutput, HexahedraBendWithIncompatibleModesOnRequest) {
    const auto path = testing::TempDir() + "incompatible_modes.inp";
    export_inp_brep(test::make_mixed_blocks_model(), path, InpOptions::best());
    std::vector<std::string> element_cards;
    for (const auto& card : read_cards(path)) {
        // Only element card keywords are kept, in file order.
        if (card.keyword.rfind("*ELEMENT", 0) == 0) element_cards.push_back(card.keyword);
    }
    // The pyramid stays a collapsed C3D8.
    EXPECT_THAT(element_cards,
                testing::ElementsAre("*ELEMENT, TYPE=C3D6", "*ELEMENT, TYPE=C3D8I",
                                     "*ELEMENT, TYPE=C3D8", "*ELEMENT, TYPE=C3D4"));
}

}  // namespace
}  // namespace ostra
