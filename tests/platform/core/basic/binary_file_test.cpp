/*
 * Checks that a file written and committed with BinaryFileWriter reads back field by field through
 * BinaryFileReader, and that the reader refuses truncated, altered, foreign, newer-version and
 * oversized files with a message naming the path. A writer dropped without commit must leave the
 * earlier file in place.
 */
#include "platform/core/basic/binary_file.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {
namespace {

// Eight characters, the span the foreign-header case overwrites with "NOTMINE!".
constexpr std::string_view magic = "TESTFMT1";

class BinaryFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs in parallel processes off each other's file.
        path_ = (std::filesystem::temp_directory_path() /
                 ("binary_file_test_" + std::to_string(::getpid()) + ".bin"))
                    .string();
    }
    void TearDown() override { std::filesystem::remove(path_); }

    void write_sample(std::uint32_t version = 1) {
        BinaryFileWriter writer{path_, magic, version};
        writer.write<std::uint32_t>(7);
        writer.write_array(std::vector<double>(20000, 1.5));
        writer.write_string("hello");
        writer.commit();
    }
    std::string bytes() const {
        std::ifstream file{path_, std::ios::binary};
        return {std::istreambuf_iterator<char>{file}, {}};
    }
    void overwrite(const std::string& content) const {
        std::ofstream{path_, std::ios::binary | std::ios::trunc} << content;
    }
    // Reads in the same order as write_sample, so damage surfaces as the first error thrown; its
    // message must also name the file.
    void expect_error(const std::string& message) const {
        try {
            BinaryFileReader reader{path_, magic, 1};
            reader.read<std::uint32_t>("the count");
            reader.read_array<double>("the values");
            reader.read_string("the name");
            reader.expect_end();
            ADD_FAILURE() << "no error, expected " << message;
        } catch (const OpenOstraException& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr(message));
            EXPECT_THAT(error.what(), testing::HasSubstr(path_));
        }
    }

    std::string path_;
};

TEST_F(BinaryFileTest, RoundTrip) {
    write_sample();
    BinaryFileReader reader{path_, magic, 1};
    EXPECT_EQ(reader.version(), 1u);
    EXPECT_EQ(reader.read<std::uint32_t>("count"), 7u);
    EXPECT_EQ(reader.read_array<double>("values"), std::vector<double>(20000, 1.5));
    EXPECT_EQ(reader.read_string("name"), "hello");
    EXPECT_NO_THROW(reader.expect_end());
}

TEST_F(BinaryFileTest, DamagedFilesAreRejected) {
    write_sample();
    const auto good = bytes();
    struct Case {
        std::string content;
        std::string message;
    };
    auto flipped = good;
    flipped[good.size() / 2] ^= 0x10;
    // Cutting 100 bytes or flipping one bit fails the checksum, while a file shorter than the
    // eight-byte magic fails at the header.
    const std::vector<Case> cases{
        {good.substr(0, good.size() - 100), "bad checksum"},
        {flipped, "bad checksum"},
        {"NOTMINE!" + good.substr(8), "wrong header"},
        {good.substr(0, 5), "wrong header"},
    };
    for (const auto& test_case : cases) {
        overwrite(test_case.content);
        expect_error(test_case.message);
    }
}

TEST_F(BinaryFileTest, NewerVersionAndHugeCountsAreRejected) {
    write_sample(2);
    expect_error("format version 2 is not supported");
    {
        // A count claiming far more than the file holds, with a valid checksum.
        BinaryFileWriter writer{path_, magic, 1};
        writer.write<std::uint32_t>(7);
        // The array count is written by hand as a 64-bit value with no elements after it; 1 << 60
        // is the 1152921504606846976 the message must quote.
        writer.write<std::uint64_t>(1ULL << 60);
        writer.commit();
    }
    expect_error("count 1152921504606846976 of the values exceeds the file size");
}

TEST_F(BinaryFileTest, AbandonedWriterLeavesPreviousFile) {
    write_sample();
    const auto before = bytes();
    {
        BinaryFileWriter writer{path_, magic, 1};
        // Without commit the writer is discarded: the old bytes stay, and no path_ + ".tmp" file
        // is left beside it.
        writer.write<std::uint32_t>(99);
    }
    EXPECT_EQ(bytes(), before);
    for (const auto& entry :
         std::filesystem::directory_iterator{std::filesystem::path{path_}.parent_path()}) {
        EXPECT_EQ(entry.path().string().find(path_ + ".tmp"), std::string::npos);
    }
}

}  // namespace
}  // namespace ostra
