/*
 * Reads a VTK XML unstructured-grid file of one piece into a VtuDocument. A small scanner walks
 * the tags and keeps a stack of open elements, so each DataArray is filed under its innermost
 * enclosing element (Points, Cells, PointData, CellData or FieldData). Raw appended data is
 * located before the scan, which stops where that data starts, and appended arrays are decoded
 * from their offsets into it; inline arrays are parsed as ASCII numbers or character codes. Array
 * lengths are checked against the piece's point and cell counts, and every error throws
 * OpenOstraPlatformException naming the file and a line or byte offset.
 */
#include "platform/core/model/io/vtu_document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>

#include <absl/strings/str_cat.h>

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {
namespace {

using Attributes = std::map<std::string, std::string, std::less<>>;

// Converts absl::string_view to std::string_view for the map's heterogeneous lookups and for
// building std::string values.
std::string_view as_std(absl::string_view text) { return {text.data(), text.size()}; }

// The byte size of a VTK numeric type, 0 for an unknown one.
std::size_t type_size(std::string_view type) {
    if (type == "Int8" || type == "UInt8") return 1;
    if (type == "Int16" || type == "UInt16") return 2;
    if (type == "Int32" || type == "UInt32" || type == "Float32") return 4;
    if (type == "Int64" || type == "UInt64" || type == "Float64") return 8;
    return 0;
}

template <typename T>
T raw(const char* bytes) {
    T value;
    // memcpy reads a value at any byte offset whatever its alignment, in the host's byte order;
    // check_file accepts only little-endian files.
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

template <typename T>
double load(const char* bytes) {
    // Every value is widened to double, so 64-bit integers above 2^53 are rounded.
    return static_cast<double>(raw<T>(bytes));
}

double decode(std::string_view type, const char* bytes) {
    if (type == "Int8") return load<std::int8_t>(bytes);
    if (type == "UInt8") return load<std::uint8_t>(bytes);
    if (type == "Int16") return load<std::int16_t>(bytes);
    if (type == "UInt16") return load<std::uint16_t>(bytes);
    if (type == "Int32") return load<std::int32_t>(bytes);
    if (type == "UInt32") return load<std::uint32_t>(bytes);
    if (type == "Float32") return load<float>(bytes);
    if (type == "Int64") return load<std::int64_t>(bytes);
    if (type == "UInt64") return load<std::uint64_t>(bytes);
    // Only Float64 reaches here, because read_array rejects types of size 0 and String never takes
    // the appended path.
    return load<double>(bytes);
}

class VtuParser {
public:
    VtuParser(std::string_view content, std::string_view name)
        : content_(content.data(), content.size()), name_(name.data(), name.size()) {}

    VtuDocument parse() {
        // Must run before the scan: it sets xml_end_, where the scan stops, and appended_, which
        // appended arrays need.
        find_appended_data();
        bool seen_file = false;
        bool seen_piece = false;
        std::vector<std::string> open;
        while (true) {
            const auto start = content_.find('<', position_);
            // Text between tags is never read here; the bodies of ASCII arrays are consumed by
            // read_ascii_values.
            if (start == absl::string_view::npos || start >= xml_end_) break;
            position_ = start + 1;
            // Declarations, comments and DOCTYPE are skipped up to their first '>'.
            if (peek("?") || peek("!")) {
                skip_past(">");
                continue;
            }
            if (peek("/")) {
                ++position_;
                const auto tag = read_name();
                // A closing tag must match the innermost open element, e.g. </Cells> while
                // PointData is open fails.
                if (open.empty() || open.back() != as_std(tag))
                    fail(absl::StrCat("unexpected closing tag </", tag, ">"));
                open.pop_back();
                skip_past(">");
                continue;
            }
            const auto tag = read_name();
            bool closed = false;
            const auto attributes = read_attributes(closed);
            if (tag == "VTKFile") {
                seen_file = true;
                check_file(attributes);
            } else if (tag == "UnstructuredGrid") {
                if (attributes.count("compressor")) fail("compressed VTU files are not read");
            } else if (tag == "Piece") {
                if (seen_piece) fail("files of several pieces are not read");
                seen_piece = true;
                document_.nb_points = count_attribute(attributes, "NumberOfPoints");
                document_.nb_cells = count_attribute(attributes, "NumberOfCells");
            } else if (tag == "DataArray") {
                auto array = read_array(attributes, closed);
                // The innermost open element names the section; an array outside any element gets
                // an empty section, which store ignores.
                store(open.empty() ? std::string{} : open.back(), std::move(array));
                // read_array has already consumed the body and the closing tag, so the DataArray
                // is never pushed on open.
                closed = true;
            }
            // Every other element that is not self-closing, known or not, is pushed so its closing
            // tag can be matched and its arrays filed under it.
            if (!closed) open.push_back(std::string{tag});
        }
        if (!seen_file) fail("not a VTK XML file (no <VTKFile> element)");
        if (!seen_piece) fail("the file has no <Piece>");
        check_sizes();
        // document_ is moved out, so parse runs once per parser.
        return std::move(document_);
    }

private:
    [[noreturn]] void fail(absl::string_view what) const {
        throw OpenOstraPlatformException(
            "IO", absl::StrCat(name_, ":line ",
                               1 + std::count(content_.begin(),
                                              content_.begin() +
                                                  std::min(position_, content_.size()),
                                              '\n'),
                               ": ", what));
    }
    // Used for appended data, which has no lines; offset counts bytes from the start of the
    // content.
    [[noreturn]] void fail_at_byte(std::size_t offset, absl::string_view what) const {
        throw OpenOstraPlatformException("IO",
                                         absl::StrCat(name_, ":byte ", offset, ": ", what));
    }

    // The appended block may hold any byte, '<' included: the XML ends where
    // it starts.
    void find_appended_data() {
        const auto found = content_.find("<AppendedData");
        if (found == absl::string_view::npos) return;
        xml_end_ = found;
        // position_ points at the tag meanwhile so that failures report its line; it goes back to
        // 0 for the scan.
        position_ = found;
        const auto tag_end = content_.find('>', found);
        if (tag_end == absl::string_view::npos) fail("the file ends inside a tag");
        // Only the tag's own text is searched for the quoted value raw, e.g. encoding="raw";
        // base64 data fails.
        if (content_.substr(found, tag_end - found).find("\"raw\"") == absl::string_view::npos)
            fail("only raw appended data is read (not base64)");
        const auto marker = content_.find('_', tag_end);
        if (marker == absl::string_view::npos) fail("the appended data has no '_' marker");
        // Offsets count from the byte after the first '_' past the tag; appended_ is then at least
        // 1, so 0 can mean that no appended data exists.
        appended_ = marker + 1;
        position_ = 0;
    }

    // At the end of the content the substring is shorter, so peek returns false.
    bool peek(absl::string_view text) const { return content_.substr(position_, text.size()) == text; }

    void skip_past(absl::string_view text) {
        const auto found = content_.find(text, position_);
        if (found == absl::string_view::npos) fail(absl::StrCat("missing '", text, "'"));
        position_ = found + text.size();
    }

    static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    void skip_spaces() {
        while (position_ < content_.size() && is_space(content_[position_])) ++position_;
    }

    absl::string_view read_name() {
        const auto start = position_;
        // A name stops at whitespace, '>', '/' or '=', and an empty one fails, e.g. "</ >".
        while (position_ < content_.size() && !is_space(content_[position_]) &&
               content_[position_] != '>' && content_[position_] != '/' &&
               content_[position_] != '=')
            ++position_;
        if (position_ == start) fail("expected a tag or attribute name");
        return content_.substr(start, position_ - start);
    }

    Attributes read_attributes(bool& closed) {
        Attributes attributes;
        while (true) {
            skip_spaces();
            if (position_ >= content_.size()) fail("the file ends inside a tag");
            if (peek("/>")) {
                position_ += 2;
                closed = true;
                return attributes;
            }
            if (peek(">")) {
                ++position_;
                return attributes;
            }
            const auto key = read_name();
            skip_spaces();
            if (!peek("=")) fail(absl::StrCat("expected '=' after ", key));
            ++position_;
            skip_spaces();
            if (!peek("\"") && !peek("'")) fail(absl::StrCat("expected a quoted value for ", key));
            // Either quote character opens a value, which runs to the same character again with no
            // entity decoding; a repeated attribute keeps its last value.
            const char quote = content_[position_];
            const auto end = content_.find(quote, position_ + 1);
            if (end == absl::string_view::npos) fail("unclosed attribute value");
            attributes[std::string{as_std(key)}] =
                std::string{content_.substr(position_ + 1, end - position_ - 1)};
            position_ = end + 1;
        }
    }

    void check_file(const Attributes& attributes) {
        const auto type = attributes.find("type");
        if (type == attributes.end() || type->second != "UnstructuredGrid")
            fail("not an unstructured grid (type=\"UnstructuredGrid\")");
        const auto order = attributes.find("byte_order");
        if (order != attributes.end() && order->second != "LittleEndian")
            fail("only little-endian files are read");
        if (attributes.count("compressor")) fail("compressed VTU files are not read");
        const auto header = attributes.find("header_type");
        // An absent header_type means UInt32 headers of 4 bytes; UInt64 gives 8.
        header_bytes_ = header == attributes.end() || header->second == "UInt32" ? 4 : 8;
        if (header != attributes.end() && header->second != "UInt32" &&
            header->second != "UInt64")
            fail(absl::StrCat("unknown header_type '", header->second, "'"));
    }

    std::uint64_t count_attribute(const Attributes& attributes, absl::string_view key) {
        const auto found = attributes.find(as_std(key));
        if (found == attributes.end()) fail(absl::StrCat("missing ", key));
        return parse_count(found->second, key);
    }

    std::uint64_t parse_count(absl::string_view text, absl::string_view what) {
        std::uint64_t value = 0;
        // from_chars takes only plain decimal digits here: a sign, spaces, trailing characters or
        // a value past 64 bits all fail.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc{} || end != text.data() + text.size())
            fail(absl::StrCat(what, " '", text, "' is not a count"));
        return value;
    }

    VtuDocument::Array read_array(const Attributes& attributes, bool closed) {
        VtuDocument::Array array;
        const auto get = [&attributes](absl::string_view key) {
            const auto found = attributes.find(as_std(key));
            return found == attributes.end() ? std::string{} : found->second;
        };
        array.name = get("Name");
        array.type = get("type");
        const auto components = get("NumberOfComponents");
        // A missing NumberOfComponents means one component.
        array.nb_components =
            components.empty() ? 1 : static_cast<int>(parse_count(components, "NumberOfComponents"));
        // VTK's largest tuples are 3 x 3 tensors; a few more leave room.
        constexpr int max_components = 64;
        // The digit count also catches values that the int cast wraps, e.g. "4294967297", which
        // would become 1.
        if (components.size() > 3 || array.nb_components < 1 ||
            array.nb_components > max_components)
            fail(absl::StrCat("NumberOfComponents must be 1 to ", max_components));
        // A missing type reads as empty and fails here as unknown.
        if (array.type != "String" && type_size(array.type) == 0)
            fail(absl::StrCat("array '", array.name, "' has the unknown type '", array.type, "'"));
        const auto format = get("format");
        // A self-closing ASCII array has no body and fails; an appended array may be either form,
        // and its body is skipped.
        if (format == "ascii") {
            if (closed) fail(absl::StrCat("ASCII array '", array.name, "' has no content"));
            read_ascii_values(array);
        } else if (format == "appended") {
            if (array.type == "String") fail("appended String arrays are not read");
            // A missing offset reads as empty and fails in parse_count.
            read_appended_values(array, parse_count(get("offset"), "offset"));
            if (!closed) skip_past("</DataArray>");
        } else {
            fail(absl::StrCat("array '", array.name, "' is in format '", format,
                              "'; only ascii and appended (raw) arrays are read"));
        }
        return array;
    }

    void read_ascii_values(VtuDocument::Array& array) {
        // The body must end before the appended data starts.
        const auto end = content_.find("</DataArray>", position_);
        if (end == absl::string_view::npos || end > xml_end_) fail("missing </DataArray>");
        std::string current;
        while (true) {
            skip_spaces();
            if (position_ >= end) break;
            const auto start = position_;
            while (position_ < end && !is_space(content_[position_])) ++position_;
            const auto token = content_.substr(start, position_ - start);
            // A String array holds one character code per token, and 0 ends each string: "104 105
            // 0" gives "hi"; codes after the last 0 form no string.
            if (array.type == "String") {
                int code = 0;
                const auto [last, error] =
                    std::from_chars(token.data(), token.data() + token.size(), code);
                if (error != std::errc{} || last != token.data() + token.size() || code < 0 ||
                    code > 255)
                    fail(absl::StrCat("expected a character code, found '", token, "'"));
                if (code == 0) {
                    array.strings.push_back(std::move(current));
                    current.clear();
                } else {
                    current += static_cast<char>(code);
                }
                continue;
            }
            double value = 0;
            // from_chars also accepts inf and nan; check_sizes rejects these only for point
            // coordinates.
            const auto [last, error] =
                std::from_chars(token.data(), token.data() + token.size(), value);
            if (error != std::errc{} || last != token.data() + token.size())
                fail(absl::StrCat("expected a number, found '", token, "'"));
            array.numbers.push_back(value);
        }
        // The cursor moves past the closing tag, so parse never sees it.
        position_ = end + absl::string_view{"</DataArray>"}.size();
    }

    void read_appended_values(VtuDocument::Array& array, std::uint64_t offset) {
        if (appended_ == 0) fail(absl::StrCat("array '", array.name, "' refers to appended data the file lacks"));
        const auto start = appended_ + offset;
        // offset is compared with the size first so that the sum cannot overflow; then the 4- or
        // 8-byte header must fit.
        if (offset > content_.size() || start > content_.size() ||
            content_.size() - start < header_bytes_)
            fail_at_byte(start, absl::StrCat("array '", array.name, "' starts past the end of the file"));
        // The header holds the byte count of the data that follows it.
        const std::uint64_t bytes = header_bytes_ == 8
                                        ? raw<std::uint64_t>(content_.data() + start)
                                        : raw<std::uint32_t>(content_.data() + start);
        const auto size = type_size(array.type);
        const auto data = start + header_bytes_;
        // Written as a subtraction to avoid overflow, since data is at most the content size; e.g.
        // two 3-component Float32 points need a header of 24 followed by 24 bytes, giving 6
        // numbers.
        if (bytes > content_.size() - data || bytes % size != 0)
            fail_at_byte(start, absl::StrCat("array '", array.name, "' of ", bytes,
                                             " bytes does not fit in the file"));
        array.numbers.resize(bytes / size);
        for (std::size_t k = 0; k < array.numbers.size(); ++k)
            array.numbers[k] = decode(array.type, content_.data() + data + k * size);
    }

    void expect_tuples(const VtuDocument::Array& array, std::uint64_t tuples,
                       absl::string_view what) const {
        if (array.type == "String") return;
        // E.g. 4 points of 3 components need 12 values.
        if (array.numbers.size() != tuples * static_cast<std::uint64_t>(array.nb_components))
            fail(absl::StrCat(what, " '", array.name, "' holds ", array.numbers.size(),
                              " values for ", tuples, " tuples of ", array.nb_components));
    }

    // Checked against the piece's counts, which come before its arrays.
    void store(const std::string& section, VtuDocument::Array array) {
        if (section == "PointData" || section == "Points")
            expect_tuples(array, document_.nb_points, "the point array");
        // connectivity is exempt because its length is the sum of the cells' vertex counts, not
        // the cell count.
        if (section == "CellData" || (section == "Cells" && array.name != "connectivity"))
            expect_tuples(array, document_.nb_cells, "the cell array");
        // Arrays of other sections and Cells arrays with other names are dropped; a later array of
        // the same role replaces the earlier one.
        if (section == "PointData") {
            document_.point_data.push_back(std::move(array));
        } else if (section == "CellData") {
            document_.cell_data.push_back(std::move(array));
        } else if (section == "FieldData") {
            document_.field_data.push_back(std::move(array));
        } else if (section == "Points") {
            document_.points = std::move(array);
        } else if (section == "Cells") {
            if (array.name == "connectivity") document_.connectivity = std::move(array);
            else if (array.name == "offsets") document_.offsets = std::move(array);
            else if (array.name == "types") document_.types = std::move(array);
        }
    }

    void check_sizes() {
        if (document_.points.nb_components != 3) fail("points must have 3 components");
        if (document_.points.numbers.size() != 3 * document_.nb_points)
            fail("the piece has no points array");
        // Each cell needs exactly one offset and one type; the length of connectivity is not
        // checked here.
        if (document_.offsets.numbers.size() != document_.nb_cells ||
            document_.types.numbers.size() != document_.nb_cells)
            fail("the piece has no cell offsets or types");
        // Catches ASCII inf or nan and non-finite appended floats, for points only.
        for (const auto value : document_.points.numbers) {
            if (!std::isfinite(value)) fail("a point coordinate is not finite");
        }
    }

    absl::string_view content_;
    absl::string_view name_;
    // Cursor into content_ for the scan and for the line numbers of errors.
    std::size_t position_{0};
    // Where the XML ends: npos without appended data, else the start of <AppendedData.
    std::size_t xml_end_{absl::string_view::npos};
    // First byte of the appended data, or 0 when the file has none.
    std::size_t appended_{0};
    // Size of each appended array's byte-count header, set by check_file.
    std::size_t header_bytes_{4};
    VtuDocument document_;
};

}  // namespace

// A linear search that returns the first array of that name, or nullptr; the pointer stays valid
// while arrays is unchanged.
const VtuDocument::Array* VtuDocument::find(const std::vector<Array>& arrays,
                                            std::string_view name) {
    for (const auto& array : arrays) {
        if (array.name == name) return &array;
    }
    return nullptr;
}

VtuDocument parse_vtu_document(std::string_view content, std::string_view name) {
    // The parser reads content through views without copying it; name appears only in error
    // messages.
    return VtuParser{content, name}.parse();
}

VtuDocument read_vtu_document(const std::string& path) {
    // Binary mode keeps the appended bytes unchanged, with no newline translation.
    std::ifstream file{path, std::ios::binary};
    if (!file) {
        throw OpenOstraPlatformException("IO", absl::StrCat(path, ": cannot open the file"));
    }
    // The whole file is read into memory, and content stays alive until parsing ends.
    const std::string content{std::istreambuf_iterator<char>{file}, {}};
    return parse_vtu_document(content, path);
}

}  // namespace ostra
