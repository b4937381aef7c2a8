/*
 * Writes and reads the native container. The writer sends the magic and version straight to the
 * output file. It gathers the payload in a fixed buffer and folds each full buffer into a running
 * checksum before writing it. commit() flushes the rest and appends the checksum. The reader loads
 * the whole file into memory and checks its size, magic, version and checksum in the constructor.
 * It then serves bounds-checked reads by moving position_ toward payload_end_; both sides start
 * from the same seed and fold exactly the bytes between the header and the trailing checksum.
 */
#include "platform/core/basic/binary_file.h"

#include <fstream>

#include <absl/strings/str_cat.h>

#include "platform/core/basic/file_error.h"
#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {
namespace {

constexpr std::size_t magic_size = 8;
// 8 bytes of magic plus a 4-byte version, so the payload starts at byte 12.
constexpr std::size_t header_size = magic_size + sizeof(std::uint32_t);
// Multiple of 8, so that buffer flushes keep the checksum's word alignment.
constexpr std::size_t buffer_size = 1 << 16;
// Shared by writer and reader, so both checksums start from the same value.
constexpr std::uint64_t checksum_seed = 0x9e3779b97f4a7c15ULL;

// Folds 8-byte words (the last one zero-padded) into a running checksum; the
// result depends on the byte sequence only, not on how it was cut into
// multiple-of-8 pieces.
std::uint64_t fold_checksum(std::uint64_t checksum, const char* data, std::size_t size) {
    std::size_t offset = 0;
    for (; offset < size; offset += 8) {
        std::uint64_t word = 0;
        // The last word copies only size - offset bytes; e.g. size 13 folds one full word, then 5
        // bytes with 3 zero bytes above them.
        std::memcpy(&word, data + offset, std::min<std::size_t>(8, size - offset));
        checksum ^= word;
        checksum *= 0xff51afd7ed558ccdULL;
        checksum ^= checksum >> 32;
    }
    return checksum;
}

// Debian's Abseil has its own string_view type.
absl::string_view as_absl(std::string_view text) { return {text.data(), text.size()}; }

}  // namespace

BinaryFileWriter::BinaryFileWriter(std::string path, std::string_view magic,
                                   std::uint32_t version)
    : file_(std::move(path)), checksum_(checksum_seed) {
    buffer_.reserve(buffer_size);
    // The header goes to the file directly, bypassing buffer_, so it stays outside the checksum.
    file_.stream().write(magic.data(), static_cast<std::streamsize>(magic_size));
    file_.stream().write(reinterpret_cast<const char*>(&version), sizeof(version));
}

BinaryFileWriter::~BinaryFileWriter() = default;

void BinaryFileWriter::write_bytes(const void* data, std::uint64_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // Takes only what fits in the buffer's free space; e.g. with 65530 bytes buffered and 20
        // to write, 6 go in, the full buffer is flushed, and the other 14 start the next buffer.
        const auto chunk = std::min<std::uint64_t>(size, buffer_size - buffer_.size());
        buffer_.insert(buffer_.end(), bytes, bytes + chunk);
        bytes += chunk;
        size -= chunk;
        if (buffer_.size() == buffer_size) flush_buffer();
    }
}

void BinaryFileWriter::flush_buffer() {
    // Folds before writing, so the checksum covers exactly the bytes written.
    checksum_ = fold_checksum(checksum_, buffer_.data(), buffer_.size());
    file_.stream().write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
}

void BinaryFileWriter::commit() {
    // The final flush may be partial or empty; with zero bytes the fold loop runs no step and
    // leaves the checksum unchanged.
    flush_buffer();
    file_.stream().write(reinterpret_cast<const char*>(&checksum_), sizeof(checksum_));
    file_.commit();
}

BinaryFileReader::BinaryFileReader(const std::string& path, std::string_view magic,
                                   std::uint32_t max_version)
    : path_(path) {
    std::ifstream file{path, std::ios::binary};
    if (!file) {
        throw FileError(path, FileError::last_system_error(),
                        absl::StrCat(path, ": cannot open the file"));
    }
    file.seekg(0, std::ios::end);
    // Sizes content_ from the end offset, so the file is read in one go and every later read is a
    // memcpy from memory.
    content_.resize(static_cast<std::size_t>(file.tellg()));
    file.seekg(0, std::ios::beg);
    file.read(content_.data(), static_cast<std::streamsize>(content_.size()));
    if (!file) {
        throw FileError(path, FileError::last_system_error(),
                        absl::StrCat(path, ": cannot read the file"));
    }
    // Needs at least the 12-byte header and the 8-byte checksum, so a 20-byte file has an empty
    // payload. position_ is still 0 here, so these errors report byte 0.
    if (content_.size() < header_size + sizeof(std::uint64_t) ||
        std::string_view{content_}.substr(0, magic_size) != magic) {
        fail(absl::StrCat("not a '", as_absl(magic),
                          "' file (wrong header)"));
    }
    // memcpy rather than a pointer cast, since the version sits at an unaligned offset.
    std::memcpy(&version_, content_.data() + magic_size, sizeof(version_));
    // Version 0 is rejected like any version newer than max_version.
    if (version_ == 0 || version_ > max_version) {
        fail(absl::StrCat("format version ", version_, " is not supported (newest known: ",
                          max_version, ")"));
    }
    // Reads never pass payload_end_, where the stored checksum begins.
    payload_end_ = content_.size() - sizeof(std::uint64_t);
    std::uint64_t stored_checksum;
    std::memcpy(&stored_checksum, content_.data() + payload_end_, sizeof(stored_checksum));
    const auto checksum = fold_checksum(checksum_seed, content_.data() + header_size,
                                        payload_end_ - header_size);
    if (checksum != stored_checksum) fail("the file is corrupted or truncated (bad checksum)");
    position_ = header_size;
}

void BinaryFileReader::fail(std::string_view what) const { fail_at(position_, what); }

void BinaryFileReader::fail_at(std::uint64_t offset, std::string_view what) const {
    throw OpenOstraPlatformException("IO",
                                     absl::StrCat(path_, ": byte ", offset, ": ", as_absl(what)));
}

void BinaryFileReader::read_bytes(void* data, std::uint64_t size, std::string_view what) {
    // Compares the remaining bytes with size, not position_ + size, so a huge size cannot
    // overflow; position_ never exceeds payload_end_.
    if (payload_end_ - position_ < size) {
        fail(absl::StrCat("the file ends inside ", as_absl(what)));
    }
    // Skips memcpy for zero bytes, where data may be an empty vector's pointer.
    if (size > 0) std::memcpy(data, content_.data() + position_, size);
    position_ += size;
}

std::uint64_t BinaryFileReader::read_count(std::uint64_t bytes_each, std::string_view what) {
    const auto count = read<std::uint64_t>(what);
    // Divides the remaining bytes instead of multiplying count by bytes_each, so a huge count
    // cannot overflow; e.g. 100 bytes left at 8 bytes each allows at most 12. A bytes_each of 0
    // skips the check.
    if (bytes_each > 0 && count > (payload_end_ - position_) / bytes_each) {
        fail(absl::StrCat("count ", count, " of ", as_absl(what),
                          " exceeds the file size"));
    }
    return count;
}

std::string BinaryFileReader::read_string(std::string_view what) {
    // One byte per character, so the string's allocation is bounded by the bytes left.
    const auto count = read_count(1, what);
    std::string text(count, '\0');
    read_bytes(text.data(), count, what);
    return text;
}

void BinaryFileReader::expect_end() const {
    // Reports how many payload bytes were left unread.
    if (position_ != payload_end_) {
        fail(absl::StrCat(payload_end_ - position_, " unexpected bytes after the content"));
    }
}

}  // namespace ostra
