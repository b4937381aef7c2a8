/*
 * Tests the checks made on a model before it is worked on. Each kind of damage to a tetrahedral
 * box must be refused with an InputError that names the file, the component and the problem. Only
 * topological problems may be waived by turning topology checking off. Target sizes are parsed as
 * text, then weighed against the element count they would give on the model.
 */
#include "apps/input_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "platform/core/model/brep_builder.h"
#include "platform/core/model/open_ostra_model_library.h"
#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra {
namespace {

using testing::HasSubstr;
using testing::Not;

// Returns the InputError text, or an empty string when the check passes; exceptions of any other
// type are not caught here, so the test itself fails on them.
std::string check_message(const BRep& brep, const RemeshInputCheckOptions& options = {}) {
    try {
        check_computing_input(brep, "model.msh", options);
    } catch (const InputError& error) {
        return error.what();
    }
    return {};
}

TEST(InputCheck, DamagedModelsAreRefusedWithTheComponentAndTheProblem) {
    OpenOstraModelLibrary::initialize();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        std::function<void(BRep&)> damage;
        const char* message;
        bool topological;
    } cases[] = {
        {"no block", [](BRep& brep) { brep = BRep{}; }, "the model has no block", false},
        {"empty block", [](BRep& brep) { BRepBuilder{brep}.add_block(); },
         "Block .* has an empty mesh", true},
        {"hybrid block", [](BRep& brep) { BRepBuilder{brep}.add_block("HybridSolid3D"); },
         "Block .* is not meshed with tetrahedra only", false},
        {"coordinate",
         [&](BRep& brep) {
             BRepBuilder{brep}.set_point(0, Point<3>{{nan, 0, 0}});
         },
         "Block .*: 1 mesh vertices have coordinates that are not finite", false},
        {"flat",
         [](BRep& brep) {
             BRepBuilder{brep}.set_point(0, Point<3>{{1, 1, 1}});
         },
         "polyhedra are inverted or flat", true},
    };
    for (const auto& test_case : cases) {
        auto brep = create_tetrahedral_box_model({});
        // Each case starts from a box that passes, so any message after the damage is due to that
        // damage alone.
        EXPECT_EQ(check_message(brep), "");
        test_case.damage(brep);
        const auto message = check_message(brep);
        EXPECT_THAT(message, testing::ContainsRegex(test_case.message)) << test_case.what;
        EXPECT_THAT(message, HasSubstr("model.msh: the model cannot be worked on"));
        // Only the topology check is the expert's to skip.
        const auto unchecked = check_message(brep, {.check_topology = false});
        // Topological cases must mention --no-check and must pass once topology checking is off;
        // every other case must give the same message with or without topology checking.
        if (test_case.topological) {
            EXPECT_THAT(message, HasSubstr("--no-check")) << test_case.what;
            EXPECT_EQ(unchecked, "") << test_case.what;
        } else {
            EXPECT_THAT(message, Not(HasSubstr("--no-check"))) << test_case.what;
            EXPECT_EQ(unchecked, message) << test_case.what;
        }
    }
}

TEST(InputCheck, TargetSizeMustBeAFinitePositiveNumber) {
    EXPECT_EQ(parse_target_size("0.25"), 0.25);
    EXPECT_EQ(parse_target_size("2e-3"), 2e-3);
    // Text that is not entirely a number is refused for that reason before its value is looked at,
    // including a leading blank, trailing characters or a doubled sign.
    for (const auto* text : {"", "big", "0.25x", " 1", "--1"}) {
        EXPECT_THAT([&] { parse_target_size(text); },
                    testing::ThrowsMessage<InputError>(HasSubstr("is not a number")))
            << text;
    }
    // Text that parses but gives zero, a negative value, infinity or NaN is refused with the other
    // message; 1e999 overflows to infinity.
    for (const auto* text : {"0", "-1", "-0", "inf", "nan", "1e999"}) {
        EXPECT_THAT(
            [&] { parse_target_size(text); },
            testing::ThrowsMessage<InputError>(HasSubstr("finite positive number")))
            << text;
    }
}

TEST(InputCheck, TargetSizeTooSmallForTheModelIsRefused) {
    const auto brep = create_tetrahedral_box_model({});  // 2 x 2 x 2 cells of 1
    EXPECT_NO_THROW(check_target_size(brep, 0.1, {}));
    // The box has volume 8, so a size of 1e-3 gives about 8 / (1e-3)^3 = 8e+09 elements, above the
    // default limit, while 0.1 gives about 8e+03.
    EXPECT_THAT(
        [&] { check_target_size(brep, 1e-3, {}); },
        testing::ThrowsMessage<InputError>(HasSubstr("would give about 8e+09 elements")));
    // An infinite element limit lets any positive size through.
    EXPECT_NO_THROW(check_target_size(
        brep, 1e-3, {.max_elements = std::numeric_limits<double>::infinity()}));
}

}  // namespace
}  // namespace ostra
