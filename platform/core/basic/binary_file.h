#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/basic/output_file.h"

namespace ostra {

// The container of the native binary formats:
//   magic (8 bytes) | format version (u32) | payload | payload checksum (u64)
// Numbers are stored in the machine's little-endian layout; arrays and strings
// are preceded by their element count (u64).

// Writes a native file; nothing appears at `path` until commit() succeeds.
class OPENOSTRA_API BinaryFileWriter {
public:
    // `magic` is exactly 8 characters. Throws OpenOstraException if the file
    // cannot be created.
    BinaryFileWriter(std::string path, std::string_view magic, std::uint32_t version);
    ~BinaryFileWriter();

    template <typename T>
    void write(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        write_bytes(&value, sizeof(T));
    }
    template <typename T>
    void write_array(const T* values, std::uint64_t count) {
        static_assert(std::is_trivially_copyable_v<T>);
        write(count);
        write_bytes(values, count * sizeof(T));
    }
    template <typename T>
    void write_array(const std::vector<T>& values) {
        write_array(values.data(), values.size());
    }
    void write_string(std::string_view text) { write_array(text.data(), text.size()); }
    // Raw bytes, without a count: for content already laid out in the format.
    void write_bytes(const void* data, std::uint64_t size);

    // Appends the checksum and puts the file in place.
    void commit();

private:
    void flush_buffer();

    OutputFile file_;
    std::vector<char> buffer_;
    std::uint64_t checksum_;
};

// Reads a native file whole and checks its magic, version range and checksum
// before anything is decoded. Every read is bounds-checked: a truncated,
// corrupted or foreign file raises OpenOstraException naming the file, the
// byte offset and what was being read; no count read from the file can cause
// an allocation larger than the file itself.
class OPENOSTRA_API BinaryFileReader {
public:
    BinaryFileReader(const std::string& path, std::string_view magic,
                     std::uint32_t max_version);

    std::uint32_t version() const { return version_; }

    template <typename T>
    T read(std::string_view what) {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        read_bytes(&value, sizeof(T), what);
        return value;
    }
    template <typename T>
    std::vector<T> read_array(std::string_view what) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto count = read_count(sizeof(T), what);
        std::vector<T> values(count);
        read_bytes(values.data(), count * sizeof(T), what);
        return values;
    }
    std::string read_string(std::string_view what);
    // Reads an element count and checks that `bytes_each` bytes per element
    // still fit in the file.
    std::uint64_t read_count(std::uint64_t bytes_each, std::string_view what);

    // Throws unless the whole payload has been read.
    void expect_end() const;
    // Raises the reader's error at the current offset, or at `offset`.
    [[noreturn]] void fail(std::string_view what) const;
    [[noreturn]] void fail_at(std::uint64_t offset, std::string_view what) const;
    std::uint64_t position() const { return position_; }

private:
    void read_bytes(void* data, std::uint64_t size, std::string_view what);

    std::string path_;
    std::string content_;
    std::uint64_t position_{0};
    std::uint64_t payload_end_{0};
    std::uint32_t version_{0};
};

}  // namespace ostra
