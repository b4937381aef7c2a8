#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/basic/export.h"

namespace ostra {

// The content of a VTK XML unstructured grid (".vtu") of one piece, as read:
// its arrays by section, values as numbers (strings for String arrays).
struct VtuDocument {
    struct Array {
        std::string name;
        // VTK's type name: Int32, Float64, String, ...
        std::string type;
        int nb_components{1};
        std::vector<double> numbers;
        std::vector<std::string> strings;
    };

    std::uint64_t nb_points{0};
    std::uint64_t nb_cells{0};
    std::vector<Array> point_data;
    std::vector<Array> cell_data;
    std::vector<Array> field_data;
    Array points;
    Array connectivity;
    Array offsets;
    Array types;

    // The array of that name, or nullptr.
    static const Array* find(const std::vector<Array>& arrays, std::string_view name);
};

// Reads a .vtu file whose arrays are ASCII or appended raw binary
// (little-endian, UInt32 or UInt64 headers, uncompressed): what this library
// writes and what ParaView saves by default without compression. Throws
// OpenOstraException naming the file and the line (XML) or the byte offset
// (appended data) of the first problem: a missing file, another grid type, a
// compressed or base64 array, a malformed tag or number, an array that does
// not fit in the appended data or holds fewer values than its tuples need.
OPENOSTRA_API VtuDocument read_vtu_document(const std::string& path);

// As read_vtu_document, on content in memory; `name` is used in messages.
OPENOSTRA_API VtuDocument parse_vtu_document(std::string_view content,
                                             std::string_view name);

}  // namespace ostra
