/*
 * Splits command-line words into options and positional words, checking each option against the
 * known list. For an unknown option it suggests the nearest known name by edit distance.
 */
#include "apps/command_line.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace ostra {
namespace {

bool is_option(const std::string& word) {
    // "-" alone and words like "-1" are not options, so negative numbers reach the command as
    // arguments.
    return word.size() > 1 && word[0] == '-' &&
           (word[1] == '-' || std::isalpha(static_cast<unsigned char>(word[1])) != 0);
}

std::size_t edit_distance(std::string_view a, std::string_view b) {
    // Keeps two rows of the distance table: previous[j] is the distance between the first i-1
    // characters of a and the first j of b. "--snapshot" against "--snapshots" ends at 1, one
    // insertion.
    std::vector<std::size_t> previous(b.size() + 1);
    std::iota(previous.begin(), previous.end(), std::size_t{0});
    std::vector<std::size_t> current(b.size() + 1);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                                   previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        }
        // After the swap, previous holds row i, which is why the result is read from it. When a is
        // empty the loop never runs and the result is b.size().
        std::swap(previous, current);
    }
    return previous[b.size()];
}

}  // namespace

UsageError::UsageError(const std::string& message)
    : OpenOstraException("OstraHybrid", "ostra-hybrid", {}, 0, message) {}

UsageError::~UsageError() = default;

bool CommandLine::has(std::string_view option) const {
    return options.find(option) != options.end();
}

std::optional<std::string> CommandLine::value(std::string_view option) const {
    const auto found = options.find(option);
    if (found == options.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> nearest_word(std::string_view word,
                                        const std::vector<std::string_view>& candidates) {
    std::optional<std::string> nearest;
    // best starts one above the allowed distance, so only candidates within it are taken: an
    // 11-character word allows max(2, 3) = 3. The strict comparison keeps the first of equally
    // near candidates.
    std::size_t best = std::max<std::size_t>(2, word.size() / 3) + 1;
    for (const auto candidate : candidates) {
        const auto distance = edit_distance(word, candidate);
        if (distance < best) {
            best = distance;
            nearest = std::string{candidate};
        }
    }
    return nearest;
}

CommandLine parse_command_line(const std::vector<std::string>& words,
                               const std::vector<OptionSpec>& known) {
    CommandLine line;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto& word = words[i];
        if (!is_option(word)) {
            line.words.push_back(word);
            continue;
        }
        const auto spec = std::find_if(known.begin(), known.end(),
                                       [&](const OptionSpec& o) { return o.name == word; });
        if (spec == known.end()) {
            std::vector<std::string_view> names;
            for (const auto& option : known) names.push_back(option.name);
            const auto nearest = nearest_word(word, names);
            throw UsageError{"unknown option '" + word + "'" +
                             (nearest ? "; did you mean '" + *nearest + "'?"
                                      : " (see 'ostra-hybrid help')")};
        }
        if (line.has(word)) throw UsageError{"option '" + word + "' is given twice"};
        std::string value;
        if (spec->takes_value) {
            if (i + 1 == words.size()) throw UsageError{word + " needs a value"};
            // The next word becomes the value even when it looks like an option itself.
            value = words[++i];
        }
        line.options.emplace(word, std::move(value));
    }
    return line;
}

}  // namespace ostra
