// The failure texts of Abseil's own containers, on which callers rely: this
// build of Abseil must throw std::out_of_range with them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "absl/container/fixed_array.h"
#include "absl/container/flat_hash_map.h"
#include "absl/types/span.h"

namespace ostra {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(AbseilContainerErrors, AtThrowsOutOfRangeWithTheirText) {
    const absl::flat_hash_map<int, int> map{{1, 2}};
    EXPECT_THAT([&] { (void)map.at(3); },
                ThrowsMessage<std::out_of_range>(
                    StrEq("absl::container_internal::raw_hash_map<>::at")));

    const absl::FixedArray<int> array(3);
    EXPECT_THAT(
        [&] { (void)array.at(3); },
        ThrowsMessage<std::out_of_range>(StrEq("FixedArray::at failed bounds check")));

    const std::vector<int> values{1, 2};
    const absl::Span<const int> span{values};
    EXPECT_THAT([&] { (void)span.at(2); },
                ThrowsMessage<std::out_of_range>(StrEq("Span::at failed bounds check")));
}

}  // namespace
}  // namespace ostra
