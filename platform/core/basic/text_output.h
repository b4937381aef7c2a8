#pragma once

#include <array>
#include <charconv>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/basic/export.h"
#include "platform/core/basic/output_file.h"

namespace ostra {

// A text file written through a buffer (the streams' number formatting is
// slow on millions of values), numbers in their shortest exact form, which
// reads back to the same double; an OutputFile, so it appears only when
// complete.
class OPENOSTRA_API TextOutput {
public:
    // Throws OpenOstraException when the file cannot be created.
    explicit TextOutput(std::string path) : file_(std::move(path)) {}

    TextOutput& operator<<(std::string_view text) {
        text_.append(text);
        flush_if_large();
        return *this;
    }
    TextOutput& operator<<(char character) {
        text_ += character;
        return *this;
    }
    template <typename Number, typename = std::enable_if_t<std::is_arithmetic_v<Number> &&
                                                           !std::is_same_v<Number, char>>>
    TextOutput& operator<<(Number value) {
        std::array<char, 32> digits;
        const auto end =
            std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
        text_.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
        flush_if_large();
        return *this;
    }

    const std::string& path() const { return file_.path(); }

    // Writes what is left and renames the file onto its destination. Throws
    // OpenOstraException naming the file on failure.
    void commit();

private:
    void flush_if_large() {
        constexpr std::size_t flush_size = std::size_t{1} << 22;
        if (text_.size() >= flush_size) flush();
    }
    void flush();

    OutputFile file_;
    std::string text_;
};

}  // namespace ostra
