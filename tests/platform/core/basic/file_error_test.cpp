/*
 * Checks that FileError carries the failing path and the system's error code for a missing file, a
 * missing folder, a folder where a file is wanted and a file where a folder is wanted. A file that
 * opens but holds the wrong content must raise an OpenOstraException that is not a FileError.
 */
#include "platform/core/basic/file_error.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/basic/binary_file.h"
#include "platform/core/basic/output_file.h"
#include "platform/core/basic/output_folder.h"

namespace ostra {
namespace {

// The reason the system gave travels with the error: a caller tells a
// missing file from one it may not replace; a file that opens but holds the
// wrong content is not a FileError.
TEST(FileError, KeepsThePathAndTheSystemsReason) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("file_error_test_" + std::to_string(::getpid()));
    // The nested folder stands where a file is to be written; the text file has the wrong content
    // and blocks a folder below it.
    std::filesystem::create_directories(folder / "a folder" / "inside");
    const auto missing = (folder / "missing" / "model.bin").string();
    const auto a_folder = (folder / "a folder").string();
    const auto foreign = (folder / "foreign.bin").string();
    std::ofstream{foreign} << "not a native file at all";

    struct Case {
        const char* what;
        std::function<void()> call;
        std::string path;
        std::errc reason;
    };
    const Case cases[] = {
        {"reading a missing file",
         [&] {
             BinaryFileReader{missing, "TESTFMT1", 1};
         },
         missing, std::errc::no_such_file_or_directory},
        {"writing into a missing folder",
         [&] {
             BinaryFileWriter{missing, "TESTFMT1", 1};
         },
         missing, std::errc::no_such_file_or_directory},
        {"replacing a folder with a file", [&] { OutputFile{a_folder}.commit(); },
         a_folder, std::errc::is_a_directory},
        {"making a folder below a file", [&] { OutputFolder{foreign + "/case.foam"}; },
         foreign + "/case.foam", std::errc::not_a_directory},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        try {
            test.call();
            ADD_FAILURE() << "no error";
        } catch (const FileError& error) {
            EXPECT_EQ(error.path(), test.path);
            // Comparing with std::make_error_code requires the generic category as well as the
            // value; on mismatch the message is printed.
            EXPECT_EQ(error.error(), std::make_error_code(test.reason))
                << error.error().message();
            EXPECT_NE(std::string{error.what()}.find(test.path), std::string::npos);
        }
    }
    // The FileError handler comes first, so an error of that type counts as a failure even if it
    // is also an OpenOstraException.
    try {
        BinaryFileReader{foreign, "TESTFMT1", 1};
        ADD_FAILURE() << "no error";
    } catch (const FileError&) {
        ADD_FAILURE() << "content is not a file error";
    } catch (const OpenOstraException&) {
    }
    // Deletes the temporary folder with everything created below it.
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ostra
