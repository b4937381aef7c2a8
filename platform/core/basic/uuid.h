#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "absl/hash/hash.h"
#include "platform/core/basic/export.h"

namespace ostra {

// A 128-bit random identifier (RFC 4122 version 4). Written as text in the
// 8-4-4-4-12 hexadecimal form, e.g. "0f8fad5b-d9cb-469f-a165-70867728950e".
class OPENOSTRA_API uuid {
public:
    static constexpr std::size_t nb_bytes = 16;
    using Bytes = std::array<std::uint8_t, nb_bytes>;

    // A fresh random identifier; safe to call from several threads at once.
    uuid();
    // The identifier written in 8-4-4-4-12 form (either letter case).
    // Throws OpenOstraException when the text is not of that form.
    explicit uuid(std::string_view text);
    // The identifier with these bytes, as read back from a binary file.
    explicit uuid(const Bytes& bytes) : bytes_(bytes) {}
    // An identifier computed from this one (RFC 9562 version 8), the same on
    // every run and distinct from it: copies of a model's components get
    // the same identifiers from the same model, so that what is written from
    // them is the same too.
    uuid derived() const;

    // Lower-case 8-4-4-4-12 form.
    std::string string() const;
    // The raw bytes, in the order of the text form, for binary files.
    const Bytes& bytes() const { return bytes_; }

    bool operator==(const uuid&) const = default;
    std::strong_ordering operator<=>(const uuid&) const = default;

    template <typename H>
    friend H AbslHashValue(H state, const uuid& id) {
        return H::combine_contiguous(std::move(state), id.bytes_.data(),
                                     id.bytes_.size());
    }

private:
    Bytes bytes_;
};

}  // namespace ostra

template <>
struct std::hash<ostra::uuid> {
    std::size_t operator()(const ostra::uuid& id) const noexcept {
        return absl::Hash<ostra::uuid>{}(id);
    }
};
