/*
 * Parses MSH 4.1 text held in memory, ASCII or binary, into an MshDocument, and reads files into
 * memory for that parser. A single cursor walks the content: the format line decides once whether
 * later numbers are tokens or raw bytes, and each section reader switches the error location from
 * lines to byte offsets while it is inside binary data. Every count read from the file is checked
 * against the bytes left before anything is reserved or resized. Sections may come in any order
 * and unknown ones are skipped, but $Nodes and $Elements must both appear.
 */
#include "platform/core/model/io/msh_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <absl/strings/str_cat.h>

#include "platform/core/basic/file_error.h"
#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {

// Supported first-order types only; a 0 result makes read_elements reject the block.
index_t msh_nodes_per_element(int element_type) {
    switch (element_type) {
        case msh_element_type::point: return 1;
        case msh_element_type::line: return 2;
        case msh_element_type::triangle: return 3;
        case msh_element_type::quadrangle: return 4;
        case msh_element_type::tetrahedron: return 4;
        case msh_element_type::hexahedron: return 8;
        case msh_element_type::prism: return 6;
        case msh_element_type::pyramid: return 5;
        default: return 0;
    }
}

namespace {

// Only called after msh_nodes_per_element accepted the type, so the default case is reached only
// by the four volume types.
int msh_element_dimension(int element_type) {
    switch (element_type) {
        case msh_element_type::point: return 0;
        case msh_element_type::line: return 1;
        case msh_element_type::triangle:
        case msh_element_type::quadrangle: return 2;
        default: return 3;
    }
}

// A cursor over the file content. ASCII values are whitespace-separated
// tokens; binary values are raw little-endian numbers. Errors are located by
// line in ASCII parts and by byte offset in binary ones.
class MshParser {
public:
    // Keeps views only: the content and name must outlive the parser, and parse_msh_document makes
    // them do so by parsing a temporary.
    MshParser(absl::string_view content, absl::string_view name) : content_(content), name_(name) {}

    // Single use: the document is moved out at the end.
    MshDocument parse() {
        read_format();
        // The comma expression skips whitespace before testing for the end, so trailing blank
        // lines end the loop instead of being read as an empty section name.
        while (skip_whitespace(), position_ < content_.size()) {
            const auto section = read_token();
            if (section == "$Entities") {
                read_entities();
            } else if (section == "$Nodes") {
                read_nodes();
            } else if (section == "$Elements") {
                read_elements();
            } else if (section == "$PhysicalNames") {
                read_physical_names();
            } else if (section == "$PartitionedEntities") {
                fail("partitioned meshes are not supported");
            } else if (!section.empty() && section.front() == '$') {
                // An unknown section is passed over including its end marker, so the common
                // end-marker check below must not run for it.
                skip_section(section.substr(1));
                continue;
            } else {
                fail(absl::StrCat("expected a section header, found '", section, "'"));
            }
            // The marker is built from the header: "$Nodes" needs "$EndNodes".
            expect(absl::StrCat("$End", section.substr(1)));
        }
        // Both flags are needed; a file with only $Entities or $PhysicalNames is rejected.
        if (!seen_nodes_ || !seen_elements_) fail("the file has no $Nodes or no $Elements section");
        return std::move(document_);
    }

private:
    [[noreturn]] void fail(absl::string_view what) const {
        const auto location =
            document_.binary && in_binary_data_
                ? absl::StrCat("byte ", position_)
                : absl::StrCat("line ", 1 + std::count(content_.begin(),
                                                       content_.begin() + position_, '\n'));
        throw OpenOstraPlatformException("IO", absl::StrCat(name_, ":", location, ": ", what));
    }

    static bool is_space(char character) {
        return character == ' ' || character == '\t' || character == '\r' || character == '\n';
    }

    void skip_whitespace() {
        while (position_ < content_.size() && is_space(content_[position_])) ++position_;
    }

    // Returns an empty view at the end of the content, which the callers report as "end of file".
    absl::string_view read_token() {
        skip_whitespace();
        const auto start = position_;
        while (position_ < content_.size() && !is_space(content_[position_])) ++position_;
        return content_.substr(start, position_ - start);
    }

    void expect(absl::string_view expected) {
        const auto token = read_token();
        if (token != expected) {
            fail(absl::StrCat("expected '", expected, "', found '",
                              token.empty() ? "end of file" : token, "'"));
        }
    }

    template <typename T>
    T read_ascii(absl::string_view what) {
        const auto token = read_token();
        T value{};
        // The whole token must parse: "12abc" or "1.5" read as an int fails. from_chars does not
        // use the locale.
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (token.empty() || error != std::errc{} || end != token.data() + token.size()) {
            fail(absl::StrCat("expected ", what, ", found '",
                              token.empty() ? "end of file" : token, "'"));
        }
        return value;
    }

    template <typename T>
    T read_binary(absl::string_view what) {
        // position_ never passes the content size, so the subtraction gives the bytes left.
        if (content_.size() - position_ < sizeof(T)) {
            fail(absl::StrCat("file ends inside ", what));
        }
        T value;
        // memcpy avoids unaligned reads; bytes are taken in the host's order, which read_format
        // checks against the file.
        std::memcpy(&value, content_.data() + position_, sizeof(T));
        position_ += sizeof(T);
        return value;
    }

    // A value stored as "int" in binary files.
    int read_int(absl::string_view what) {
        // Binary ints are 32 bits, as MSH defines them.
        return document_.binary ? read_binary<std::int32_t>(what) : read_ascii<int>(what);
    }
    // A value stored as "size_t" in binary files.
    std::uint64_t read_size(absl::string_view what) {
        return document_.binary ? read_binary<std::uint64_t>(what)
                                : read_ascii<std::uint64_t>(what);
    }
    // Coordinates and bounds take part in every later computation: a NaN or an
    // infinity would poison them far from here, so it stops the reading.
    double read_double(absl::string_view what) {
        const auto value =
            document_.binary ? read_binary<double>(what) : read_ascii<double>(what);
        if (!std::isfinite(value)) {
            // Steps back so the reported byte offset is the value's start, not its end.
            if (document_.binary) position_ -= sizeof(double);
            fail(absl::StrCat(what, " is not finite (", value, ")"));
        }
        return value;
    }

    // Fails when `count` items of at least `bytes_each` bytes cannot fit in the
    // rest of the file: protects reservations from corrupted counts.
    void check_count(std::uint64_t count, std::uint64_t bytes_each, absl::string_view what) {
        const std::uint64_t remaining = content_.size() - position_;
        // Divides instead of multiplying so a huge count cannot overflow: with 100 bytes left and
        // 32 per item, at most 3 items pass.
        if (count > remaining / std::max<std::uint64_t>(bytes_each, 1)) {
            fail(absl::StrCat(what, " count ", count, " exceeds what the file holds"));
        }
    }
    // ASCII items are measured by the 2-byte floor; binary ones by their fixed size.
    std::uint64_t ascii_or_binary_bytes(std::uint64_t binary_bytes) const {
        // Smallest ASCII form of a number: one digit and one separator.
        return document_.binary ? binary_bytes : 2;
    }

    void read_format() {
        expect("$MeshFormat");
        const auto version = read_token();
        if (version != "4.1") {
            fail(absl::StrCat("MSH version '", version, "' is not supported (only 4.1 is read)"));
        }
        // These two stay ASCII even in binary files, before any payload.
        const auto file_type = read_ascii<int>("the file type (0 ASCII, 1 binary)");
        const auto data_size = read_ascii<int>("the data size");
        if (file_type != 0 && file_type != 1) fail("the file type must be 0 (ASCII) or 1 (binary)");
        document_.binary = file_type == 1;
        if (document_.binary) {
            if (data_size != 8) fail("binary files must use 8-byte sizes");
            // Binary data starts right after the format line's newline; skipping whitespace here
            // could eat payload bytes that look like spaces.
            if (position_ < content_.size() && content_[position_] == '\r') ++position_;
            if (position_ >= content_.size() || content_[position_] != '\n') {
                fail("expected the end of the format line");
            }
            ++position_;
            in_binary_data_ = true;
            // Written as the int 1 by the producer; read in host order, any other value means the
            // byte orders differ.
            if (read_binary<std::int32_t>("the endianness check") != 1) {
                fail("the binary file is not little-endian");
            }
            in_binary_data_ = false;
        }
        expect("$EndMeshFormat");
    }

    void skip_section(absl::string_view name) {
        // The end marker must start a line, so the same text inside a line is not taken as the
        // end.
        const auto end_marker = absl::StrCat("\n$End", name);
        const auto found = content_.find(end_marker, position_);
        if (found == absl::string_view::npos) fail(absl::StrCat("missing $End", name));
        position_ = found + end_marker.size();
    }

    // Enters the binary payload of a section, which starts after the header's newline.
    void begin_section_data() {
        if (!document_.binary) return;
        while (position_ < content_.size() && content_[position_] != '\n') ++position_;
        if (position_ == content_.size()) fail("the file ends inside a section header");
        ++position_;
        in_binary_data_ = true;
    }
    // The $End marker after the payload is read as an ASCII token, with line locations again.
    void end_section_data() { in_binary_data_ = false; }

    void read_entities() {
        begin_section_data();
        std::array<std::uint64_t, 4> counts{};
        // Four counts, points to volumes, before any entity.
        for (auto& count : counts) count = read_size("an entity count");
        for (int dimension = 0; dimension < 4; ++dimension) {
            // Each entity is at least a 32-bit tag in binary form.
            check_count(counts[dimension], ascii_or_binary_bytes(4), "entity");
            auto& entities = document_.entities[dimension];
            entities.reserve(counts[dimension]);
            for (std::uint64_t e = 0; e < counts[dimension]; ++e) {
                entities.push_back(read_entity(dimension));
            }
        }
        end_section_data();
    }

    MshDocument::Entity read_entity(int dimension) {
        MshDocument::Entity entity;
        entity.tag = read_int("an entity tag");
        for (auto& value : entity.min) value = read_double("a coordinate");
        if (dimension == 0) {
            // A point entity stores one position, used as both corners of its box.
            entity.max = entity.min;
        } else {
            for (auto& value : entity.max) value = read_double("a coordinate");
        }
        entity.physical_tags = read_tag_list("physical tag");
        if (dimension > 0) {
            entity.boundary_tags = read_tag_list("bounding entity");
            // The sign only gives orientation, which the document drops.
            for (auto& tag : entity.boundary_tags) tag = std::abs(tag);
        }
        return entity;
    }

    std::vector<int> read_tag_list(absl::string_view what) {
        const auto count = read_size(absl::StrCat("a ", what, " count"));
        check_count(count, ascii_or_binary_bytes(4), what);
        // Sized only after check_count has bounded count by the bytes left.
        std::vector<int> tags(count);
        for (auto& tag : tags) tag = read_int(absl::StrCat("a ", what));
        return tags;
    }

    // Always ASCII, binary files included; a name is quoted and may hold spaces.
    void read_physical_names() {
        // Read as tokens even in binary files, and without begin_section_data, so errors give
        // lines.
        const auto count = read_ascii<std::uint64_t>("the physical name count");
        // Six bytes is the smallest entry: a digit, a space, a digit, a space and two quotes.
        check_count(count, 6, "physical name");
        for (std::uint64_t n = 0; n < count; ++n) {
            auto& physical = document_.physical_names.emplace_back();
            physical.dimension = read_ascii<int>("a physical group dimension");
            if (physical.dimension < 0 || physical.dimension > 3)
                fail("physical group dimension must be 0 to 3");
            physical.tag = read_ascii<int>("a physical group tag");
            skip_whitespace();
            if (position_ >= content_.size() || content_[position_] != '"')
                fail("expected a quoted physical group name");
            const auto end = content_.find('"', position_ + 1);
            // The closing quote must precede any newline, so a name never spans lines and cannot
            // contain a quote.
            if (end == absl::string_view::npos || content_.substr(position_, end - position_).find('\n') != absl::string_view::npos)
                fail("the physical group name is not closed on its line");
            // Stored without its quotes; an empty name is accepted.
            physical.name = std::string{content_.substr(position_ + 1, end - position_ - 1)};
            // Resumes past the closing quote; the next read skips the line end.
            position_ = end + 1;
        }
    }

    void read_nodes() {
        seen_nodes_ = true;
        begin_section_data();
        const auto nb_blocks = read_size("the node block count");
        const auto nb_nodes = read_size("the node count");
        // The tag range is not needed; it is read only to move past it.
        read_size("the minimum node tag");
        read_size("the maximum node tag");
        // A binary block header is two ints, the parametric int and a size: 20 bytes. A node is a
        // size tag and three doubles: 32 bytes.
        check_count(nb_blocks, ascii_or_binary_bytes(20), "node block");
        check_count(nb_nodes, ascii_or_binary_bytes(32), "node");
        // Grows by the announced count, so a second $Nodes section appends to the first.
        document_.node_tags.reserve(document_.node_tags.size() + nb_nodes);
        document_.node_coordinates.reserve(document_.node_coordinates.size() + nb_nodes);
        std::uint64_t read = 0;
        for (std::uint64_t block = 0; block < nb_blocks; ++block) {
            const auto dimension = read_int("an entity dimension");
            // Nodes are not tied to their entity in the document; elements reference them by tag
            // alone.
            read_int("an entity tag");
            const auto parametric = read_int("the parametric flag");
            const auto count = read_size("the number of nodes in the block");
            if (dimension < 0 || dimension > 3) fail("entity dimension must be 0 to 3");
            check_count(count, ascii_or_binary_bytes(32), "node");
            read += count;
            // Checked before the block's nodes are read, so an overstated block count fails before
            // its data.
            if (read > nb_nodes) fail("node blocks hold more nodes than the section announces");
            // A block lists all its tags first, then all coordinates, in that order in the file.
            for (std::uint64_t n = 0; n < count; ++n) {
                document_.node_tags.push_back(read_size("a node tag"));
            }
            // Parametric nodes carry as many extra values as the entity's dimension; they are read
            // and dropped.
            const int extra = parametric != 0 ? dimension : 0;
            for (std::uint64_t n = 0; n < count; ++n) {
                std::array<double, 3> xyz{};
                for (auto& value : xyz) value = read_double("a node coordinate");
                for (int p = 0; p < extra; ++p) read_double("a parametric coordinate");
                document_.node_coordinates.push_back(xyz);
            }
        }
        // Together with the check inside the loop, the block sizes must sum exactly to the header
        // count.
        if (read != nb_nodes) fail("node blocks hold fewer nodes than the section announces");
        end_section_data();
    }

    void read_elements() {
        seen_elements_ = true;
        begin_section_data();
        const auto nb_blocks = read_size("the element block count");
        const auto nb_elements = read_size("the element count");
        read_size("the minimum element tag");
        read_size("the maximum element tag");
        check_count(nb_blocks, ascii_or_binary_bytes(20), "element block");
        // A binary element is at least an 8-byte tag plus one 8-byte node tag.
        check_count(nb_elements, ascii_or_binary_bytes(16), "element");
        std::uint64_t read = 0;
        for (std::uint64_t b = 0; b < nb_blocks; ++b) {
            auto& block = document_.element_blocks.emplace_back();
            block.entity_dimension = read_int("an entity dimension");
            block.entity_tag = read_int("an entity tag");
            block.element_type = read_int("an element type");
            const auto count = read_size("the number of elements in the block");
            block.nodes_per_element = msh_nodes_per_element(block.element_type);
            if (block.nodes_per_element == 0) {
                fail(absl::StrCat("element type ", block.element_type,
                                  " is not supported (entity of dimension ",
                                  block.entity_dimension, ", tag ", block.entity_tag,
                                  "); supported: points, lines, triangles, quadrangles, "
                                  "tetrahedra, hexahedra, prisms, pyramids of order 1"));
            }
            // A triangle block attached to an entity of dimension 3, for example, fails here.
            if (msh_element_dimension(block.element_type) != block.entity_dimension) {
                fail(absl::StrCat("element type ", block.element_type,
                                  " does not match its entity dimension ",
                                  block.entity_dimension));
            }
            // The exact binary size per element: a tetrahedron takes 8 × (1 + 4) = 40 bytes.
            check_count(count, ascii_or_binary_bytes(8 * (1 + block.nodes_per_element)),
                        "element");
            read += count;
            if (read > nb_elements) {
                fail("element blocks hold more elements than the section announces");
            }
            block.element_tags.resize(count);
            block.node_tags.resize(count * block.nodes_per_element);
            for (std::uint64_t e = 0; e < count; ++e) {
                block.element_tags[e] = read_size("an element tag");
                for (index_t n = 0; n < block.nodes_per_element; ++n) {
                    // Flat storage: node n of element e is at e × nodes_per_element + n. Tags are
                    // not matched to nodes here.
                    block.node_tags[e * block.nodes_per_element + n] =
                        read_size("a node tag of an element");
                }
            }
        }
        if (read != nb_elements) {
            fail("element blocks hold fewer elements than the section announces");
        }
        end_section_data();
    }

    absl::string_view content_;
    absl::string_view name_;
    // Always at most content_.size(), which read_binary and check_count rely on.
    std::size_t position_{0};
    // Only selects how fail reports the location.
    bool in_binary_data_{false};
    bool seen_nodes_{false};
    bool seen_elements_{false};
    MshDocument document_;
};

}  // namespace

MshDocument parse_msh_document(std::string_view content, std::string_view name) {
    // Converts the standard views to absl views for the parser.
    return MshParser{{content.data(), content.size()}, {name.data(), name.size()}}.parse();
}

MshDocument read_msh_document(const std::string& path) {
    // Opened in binary mode so line ends are not translated and binary payloads stay byte-exact.
    std::ifstream file{path, std::ios::binary};
    if (!file) {
        throw FileError(path, FileError::last_system_error(),
                        absl::StrCat(path, ": cannot open the file"));
    }
    // The size comes from seeking to the end, so the whole file is read in one call into a buffer
    // of exactly that length.
    file.seekg(0, std::ios::end);
    std::string content(static_cast<std::size_t>(file.tellg()), '\0');
    file.seekg(0, std::ios::beg);
    file.read(content.data(), static_cast<std::streamsize>(content.size()));
    if (!file) {
        throw FileError(path, FileError::last_system_error(),
                        absl::StrCat(path, ": cannot read the file"));
    }
    // The local content outlives the parse, which keeps the parser's views valid.
    return parse_msh_document(content, path);
}

}  // namespace ostra
