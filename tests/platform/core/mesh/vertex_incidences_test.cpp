#include "platform/core/mesh/vertex_incidences.h"

#include <gtest/gtest.h>

#include <vector>

namespace ostra {
namespace {

std::vector<index_t> corners_of(const VertexIncidences& incidences, index_t vertex) {
    std::vector<index_t> corners;
    incidences.for_each_corner(vertex,
                               [&corners](index_t corner) { corners.push_back(corner); });
    return corners;
}

// Unlinking the first, a middle or the last corner of a list keeps the
// others in link order, and later links go to the end; another vertex's
// list is untouched.
TEST(VertexIncidencesTest, UnlinkingKeepsTheLinkOrder) {
    VertexIncidences incidences;
    incidences.resize_vertices(2);
    incidences.resize_corners(8);
    for (index_t corner = 0; corner < 5; ++corner) incidences.link(corner, 0);
    incidences.link(5, 1);
    incidences.link(6, 1);

    incidences.unlink(2, 0);
    EXPECT_EQ(corners_of(incidences, 0), (std::vector<index_t>{0, 1, 3, 4}));
    incidences.unlink(4, 0);
    EXPECT_EQ(corners_of(incidences, 0), (std::vector<index_t>{0, 1, 3}));
    incidences.unlink(0, 0);
    EXPECT_EQ(corners_of(incidences, 0), (std::vector<index_t>{1, 3}));
    EXPECT_FALSE(incidences.is_linked(0));
    incidences.link(7, 0);
    incidences.link(2, 0);
    EXPECT_EQ(corners_of(incidences, 0), (std::vector<index_t>{1, 3, 7, 2}));
    EXPECT_EQ(corners_of(incidences, 1), (std::vector<index_t>{5, 6}));

    incidences.unlink(6, 1);
    incidences.unlink(5, 1);
    EXPECT_FALSE(incidences.has_corners(1));
    incidences.unlink_all(0);
    EXPECT_FALSE(incidences.has_corners(0));
    incidences.link(3, 0);
    EXPECT_EQ(corners_of(incidences, 0), (std::vector<index_t>{3}));
}

}  // namespace
}  // namespace ostra
