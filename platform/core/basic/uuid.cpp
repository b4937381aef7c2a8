/*
 * Builds 16-byte identifiers in three ways: random version 4 from two 64-bit words drawn from a
 * per-thread generator, a deterministic version 8 obtained by mixing an existing identifier's
 * bytes, and parsing of the 8-4-4-4-12 text form. bytes_ is kept in the order of the text form.
 * Parsing and printing share the hyphen positions and the 36-character length, so string() output
 * always parses back to the same bytes.
 */
#include "platform/core/basic/uuid.h"

#include <random>

#include "absl/strings/str_cat.h"
#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {
namespace {

// Positions of the hyphens in the 36-character text form.
constexpr std::array<std::size_t, 4> hyphen_positions{8, 13, 18, 23};
// 32 hexadecimal digits plus the 4 hyphens.
constexpr std::size_t text_length = 36;

// The generator is seeded once per thread, on the first call in that thread, from four
// std::random_device draws.
std::uint64_t random_word() {
    // One generator per thread: no lock, and threads never share a sequence.
    thread_local std::mt19937_64 generator{[] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64{seed};
    }()};
    return generator();
}

// SplitMix64's finaliser: every input bit reaches every output bit.
std::uint64_t mixed(std::uint64_t bits) {
    bits = (bits ^ (bits >> 30)) * 0xbf58476d1ce4e5b9ULL;
    bits = (bits ^ (bits >> 27)) * 0x94d049bb133111ebULL;
    return bits ^ (bits >> 31);
}

// Returns -1 for anything that is not a hexadecimal digit, and the parser rejects that.
int hex_digit_value(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

bool is_hyphen_position(std::size_t position) {
    for (const std::size_t hyphen : hyphen_positions) {
        if (position == hyphen) return true;
    }
    return false;
}

[[noreturn]] void throw_bad_text(std::string_view text) {
    throw OpenOstraPlatformException(
        "Basic", absl::StrCat("[uuid] Cannot read \"", std::string{text},
                              "\" as a uuid: expected 8-4-4-4-12 hexadecimal digits"));
}

}  // namespace

// Each word fills eight bytes starting from its low byte: the first word gives bytes 0 to 7 and
// the second gives bytes 8 to 15.
uuid::uuid() {
    for (std::size_t word = 0; word < 2; ++word) {
        const std::uint64_t bits = random_word();
        for (std::size_t byte = 0; byte < 8; ++byte) {
            bytes_[word * 8 + byte] = static_cast<std::uint8_t>(bits >> (8 * byte));
        }
    }
    // The high nibble of byte 6 becomes 4 and the low nibble is kept, so 0xFF becomes 0x4F.
    bytes_[6] = static_cast<std::uint8_t>((bytes_[6] & 0x0F) | 0x40);  // version 4
    // The top two bits of byte 8 become 10 and the other six are kept, so 0xFF becomes 0xBF.
    bytes_[8] = static_cast<std::uint8_t>((bytes_[8] & 0x3F) | 0x80);  // RFC 4122 variant
}

// The bytes are packed into two little-endian words, as the constructor unpacks them. Only the
// bytes feed the mix, with no randomness, so the same identifier always gives the same derived
// one.
uuid uuid::derived() const {
    std::array<std::uint64_t, 2> words{};
    for (std::size_t byte = 0; byte < nb_bytes; ++byte)
        words[byte / 8] |= std::uint64_t{bytes_[byte]} << (8 * (byte % 8));
    // Each half depends on both, and on a constant that tells a derived
    // identifier from a mix of the bytes alone.
    const std::uint64_t first = mixed(words[0] ^ mixed(words[1] ^ 0x9e3779b97f4a7c15ULL));
    // The second half is built from the mixed first half, so a change in either input word changes
    // both output words.
    const std::uint64_t second = mixed(words[1] ^ mixed(first));
    Bytes bytes;
    for (std::size_t byte = 0; byte < 8; ++byte) {
        bytes[byte] = static_cast<std::uint8_t>(first >> (8 * byte));
        bytes[8 + byte] = static_cast<std::uint8_t>(second >> (8 * byte));
    }
    // The high nibble of byte 6 becomes 8, which marks the result as version 8 rather than the
    // random version 4.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x80);  // version 8
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return uuid{bytes};
}

// bytes_ starts zeroed, because each digit is ORed into its byte.
uuid::uuid(std::string_view text) : bytes_{} {
    // After the length check and the four hyphen checks, exactly 32 digits remain, so byte stays
    // below 16.
    if (text.size() != text_length) throw_bad_text(text);
    std::size_t digit_count = 0;
    for (std::size_t position = 0; position < text.size(); ++position) {
        const char character = text[position];
        if (is_hyphen_position(position)) {
            if (character != '-') throw_bad_text(text);
            continue;
        }
        const int value = hex_digit_value(character);
        if (value < 0) throw_bad_text(text);
        // The first digit of each pair goes to the high nibble: "0f" gives byte 0x0F.
        const std::size_t byte = digit_count / 2;
        const int shift = digit_count % 2 == 0 ? 4 : 0;
        bytes_[byte] = static_cast<std::uint8_t>(bytes_[byte] | (value << shift));
        ++digit_count;
    }
}

std::string uuid::string() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(text_length);
    for (std::size_t byte = 0; byte < nb_bytes; ++byte) {
        // Hyphens are inserted when the text reaches 8, 13, 18 or 23 characters, that is, before
        // bytes 4, 6, 8 and 10.
        if (is_hyphen_position(text.size())) text.push_back('-');
        text.push_back(digits[bytes_[byte] >> 4]);
        text.push_back(digits[bytes_[byte] & 0x0F]);
    }
    return text;
}

}  // namespace ostra
