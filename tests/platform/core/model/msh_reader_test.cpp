/*
 * Tests parse_msh_document and read_msh_document directly. An ASCII file and a binary file of one
 * model must give the same entities, node count and element counts. Malformed input must throw
 * OpenOstraException with its location: a line number for ASCII text and a byte offset for binary
 * data. The binary cases build their bytes in memory, after an ASCII format header, by appending
 * the in-memory bytes of each value.
 */
#include "platform/core/model/io/msh_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <absl/strings/str_cat.h>

#include <limits>

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {
namespace {

std::string sample(const std::string& name) {
    return std::string{OSTRA_DATA_DIR} + "/" + name;
}

// Sums the element counts of every block of the given type, across all entities.
index_t count_elements(const MshDocument& document, int type) {
    index_t count = 0;
    for (const auto& block : document.element_blocks) {
        if (block.element_type == type) count += block.nb_elements();
    }
    return count;
}

TEST(MshReader, AsciiAndBinaryFilesOfOneModelReadAlike) {
    const auto ascii = read_msh_document(sample("two_cubes.msh"));
    const auto binary = read_msh_document(sample("two_cubes_binary.msh"));
    EXPECT_FALSE(ascii.binary);
    EXPECT_TRUE(binary.binary);
    const std::array<std::size_t, 4> expected_entities{12, 20, 11, 2};
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(ascii.entities[d].size(), expected_entities[d]);
        // ASSERT, so the per-entity loop below never indexes past the binary list.
        ASSERT_EQ(binary.entities[d].size(), ascii.entities[d].size());
        for (std::size_t e = 0; e < ascii.entities[d].size(); ++e) {
            // Entities are compared by position, so both files must list them in the same order.
            EXPECT_EQ(binary.entities[d][e].boundary_tags,
                      ascii.entities[d][e].boundary_tags);
        }
    }
    EXPECT_EQ(binary.node_tags.size(), ascii.node_tags.size());
    EXPECT_GT(count_elements(ascii, msh_element_type::tetrahedron), 0u);
    for (const int type : {msh_element_type::point, msh_element_type::line,
                           msh_element_type::triangle, msh_element_type::tetrahedron}) {
        EXPECT_EQ(count_elements(binary, type), count_elements(ascii, type)) << type;
    }
    // Bounding tags lose gmsh's orientation sign.
    for (const auto& curve : ascii.entities[1]) {
        for (const int tag : curve.boundary_tags) EXPECT_GT(tag, 0);
    }
}

std::string minimal_file(const std::string& elements) {
    return "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n"
           "$Nodes\n1 4 1 4\n3 1 0 4\n1\n2\n3\n4\n0 0 0\n1 0 0\n0 1 0\n0 0 "
           "1\n$EndNodes\n" +
           elements;
}

TEST(MshReader, BadInputIsReportedWithItsLocation) {
    struct Case {
        std::string content;
        std::string message;
    };
    const std::vector<Case> cases{
        {"$MeshFormat\n2.2 0 8\n$EndMeshFormat\n", "model.msh:line 2: MSH version '2.2'"},
        {minimal_file(
             "$Elements\n1 1 1 1\n3 1 11 1\n1 1 2 3 4 5 6 7 8 9 10\n$EndElements\n"),
         "model.msh:line 18: element type 11 is not supported"},
        {minimal_file("$Elements\n1 1 1 1\n3 1 4 1\n1 1 2 x 4\n$EndElements\n"),
         "model.msh:line 19: expected a node tag of an element, found 'x'"},
        {minimal_file("$Elements\n1 99999999999 1 1\n3 1 4 1\n1 1 2 3 4\n$EndElements\n"),
         "model.msh:line 17: element count 99999999999 exceeds what the file holds"},
        {minimal_file("$Elements\n1 1 1 1\n3 1 4 1\n1 1 2 3"),
         "model.msh:line 19: expected a node tag of an element, found 'end of file'"},
        {minimal_file("$Elements\n1 1 1 1\n2 1 4 1\n1 1 2 3 4\n$EndElements\n"),
         "element type 4 does not match its entity dimension 2"},
        {minimal_file(""), "the file has no $Nodes or no $Elements section"},
        {"$MeshFormat\n4.1 0 8\n$EndMeshFormat\n$Nodes\n1 2 1 2\n3 1 0 2\n1\n2\n0 0 0\n"
         "0 nan 0\n$EndNodes\n",
         "model.msh:line 10: a node coordinate is not finite (nan)"},
        {"$MeshFormat\n4.1 0 8\n$EndMeshFormat\n$Entities\n1 0 0 0\n1 -inf 0 0 0 0\n"
         "$EndEntities\n",
         "model.msh:line 6: a coordinate is not finite (-inf)"},
    };
    for (const auto& test_case : cases) {
        try {
            // Each case must throw OpenOstraException with the expected text somewhere in its
            // message.
            parse_msh_document(test_case.content, "model.msh");
            ADD_FAILURE() << "no error for: " << test_case.message;
        } catch (const OpenOstraException& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr(test_case.message));
        }
    }
}

TEST(MshReader, TruncatedBinaryFileGivesByteOffset) {
    // File type 1 marks the data as binary; the int32 1 that follows is the value the MSH binary
    // format uses for its byte-order check.
    std::string header = "$MeshFormat\n4.1 1 8\n";
    const std::int32_t one = 1;
    header.append(reinterpret_cast<const char*>(&one), sizeof(one));
    header += "\n$EndMeshFormat\n$Nodes\n";
    // After $Nodes come the block count 1 and the node count 5, then the bytes stop where the
    // minimum node tag should start.
    const std::uint64_t huge_blocks = 1;
    const std::uint64_t nodes = 5;
    std::string content = header;
    content.append(reinterpret_cast<const char*>(&huge_blocks), 8);
    content.append(reinterpret_cast<const char*>(&nodes), 8);
    try {
        parse_msh_document(content, "cut.msh");
        FAIL();
    } catch (const OpenOstraException& error) {
        // Binary errors are located by byte, not by line.
        EXPECT_THAT(error.what(), testing::HasSubstr("cut.msh:byte "));
        EXPECT_THAT(error.what(),
                    testing::HasSubstr("file ends inside the minimum node tag"));
    }
}

TEST(MshReader, NonFiniteBinaryCoordinateGivesItsByteOffset) {
    std::string content = "$MeshFormat\n4.1 1 8\n";
    const auto append = [&content](const auto value) {
        content.append(reinterpret_cast<const char*>(&value), sizeof(value));
    };
    append(std::int32_t{1});
    content += "\n$EndMeshFormat\n$Nodes\n";
    // Entity block count, node count, and minimum and maximum node tag, all 1.
    for (const std::uint64_t size : {1, 1, 1, 1}) append(size);  // blocks, nodes, tags
    for (const std::int32_t value : {3, 1, 0})
        append(value);         // dimension, tag, parametric
    append(std::uint64_t{1});  // nodes in the block
    append(std::uint64_t{1});  // node tag
    // The offset of the second coordinate: the bytes written so far plus one double for x, so the
    // infinite y value is reported at its own start.
    const auto offset = content.size() + sizeof(double);
    for (const double value : {0., std::numeric_limits<double>::infinity(), 0.})
        append(value);
    try {
        parse_msh_document(content, "model.msh");
        FAIL();
    } catch (const OpenOstraException& error) {
        EXPECT_THAT(error.what(), testing::HasSubstr(absl::StrCat(
                                      "model.msh:byte ", offset,
                                      ": a node coordinate is not finite (inf)")));
    }
}

TEST(MshReader, MissingFile) {
    // A path that cannot be opened throws as well.
    EXPECT_THROW(read_msh_document("/nonexistent/model.msh"), OpenOstraException);
}

}  // namespace
}  // namespace ostra
