#include "platform/modification/element_history.h"

#include <gtest/gtest.h>

namespace ostra {
namespace {

// A split (0 -> 2, 3), a flip of two of its children with an older element
// (1, 3 -> 4, 5, 6) and a collapse that removes one (5 -> none): each
// element answers its current descendants once, in increasing order.
TEST(ElementHistoryTest, DescendantsFollowSharedRecordsOnce) {
    ElementHistory history;
    const std::vector<index_t> split{2, 3};
    history.replace(std::vector<index_t>{0}, split);
    history.replace(std::vector<index_t>{1, 3}, std::vector<index_t>{6, 4, 5});
    history.replace(std::vector<index_t>{5}, {});
    history.replace(std::vector<index_t>{6, 4}, std::vector<index_t>{7});

    EXPECT_EQ(history.descendants(0), (std::vector<index_t>{2, 7}));
    EXPECT_EQ(history.descendants(1), (std::vector<index_t>{7}));
    EXPECT_EQ(history.descendants(5), std::vector<index_t>{});
    EXPECT_EQ(history.descendants(2), (std::vector<index_t>{2}));
    EXPECT_EQ(history.descendants(42), (std::vector<index_t>{42}));
    history.clear();
    EXPECT_EQ(history.descendants(0), (std::vector<index_t>{0}));
}

}  // namespace
}  // namespace ostra
