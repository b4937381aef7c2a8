#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {

// A command line the tool cannot make sense of: an unknown command or
// option, a missing value, arguments that do not fit the command.
class UsageError : public OpenOstraException {
public:
    explicit UsageError(const std::string& message);
    ~UsageError() override;
};

// An option the tool knows: "--threads" takes a value, "--quiet" does not.
struct OptionSpec {
    std::string_view name;
    bool takes_value;
};

// The words of a command line split into its options (anywhere on the line)
// and the rest, in order: the command and its arguments.
struct CommandLine {
    std::vector<std::string> words;
    // Option name to its value; empty for an option without one.
    std::map<std::string, std::string, std::less<>> options;

    bool has(std::string_view option) const;
    std::optional<std::string> value(std::string_view option) const;
};

// Splits `words`. A word starting with '-' then a letter or '-' is an
// option ("-1" is an argument, a size the command will refuse). Throws
// UsageError naming an unknown option and the known one nearest to it
// ("unknown option '--snapshot'; did you mean '--snapshots'?"), an option
// given twice, or one missing its value.
CommandLine parse_command_line(const std::vector<std::string>& words,
                               const std::vector<OptionSpec>& known);

// The candidate a typing slip away from `word` (fewest single-character
// insertions, deletions and replacements: two, or a third of its length
// when longer),
// or none.
std::optional<std::string> nearest_word(std::string_view word,
                                        const std::vector<std::string_view>& candidates);

}  // namespace ostra
