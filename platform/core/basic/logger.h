#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "absl/strings/str_cat.h"
#include "platform/core/basic/export.h"

namespace ostra {

namespace detail {
// This Abseil has its own string_view type, which StrCat takes instead of std's.
inline absl::string_view log_piece(std::string_view text) {
    return {text.data(), text.size()};
}
template <typename Piece>
const Piece& log_piece(const Piece& piece) {
    return piece;
}
}  // namespace detail

// The process-wide log. Each call writes one whole line, joined from its
// pieces as absl::StrCat does (strings, string views, numbers); lines from
// concurrent calls never interleave. Lines below the threshold are dropped
// before being formatted. By default lines go to stderr as "[level] text".
class OPENOSTRA_API Logger {
public:
    enum struct Level { trace, debug, info, warn, error, off };
    // Receives each line that passes the threshold, one call at a time.
    using Sink = std::function<void(Level level, std::string_view text)>;

    template <typename... Pieces>
    static void trace(const Pieces&... pieces) {
        log(Level::trace, pieces...);
    }
    template <typename... Pieces>
    static void debug(const Pieces&... pieces) {
        log(Level::debug, pieces...);
    }
    template <typename... Pieces>
    static void info(const Pieces&... pieces) {
        log(Level::info, pieces...);
    }
    template <typename... Pieces>
    static void warn(const Pieces&... pieces) {
        log(Level::warn, pieces...);
    }
    template <typename... Pieces>
    static void error(const Pieces&... pieces) {
        log(Level::error, pieces...);
    }
    template <typename... Pieces>
    static void log(Level level, const Pieces&... pieces) {
        if (!is_enabled(level) && !has_observer()) return;
        write(level, absl::StrCat(detail::log_piece(pieces)...));
    }

    // Lowest level written; Level::info unless set. Level::off silences all.
    static Level level();
    static void set_level(Level level);
    static bool is_enabled(Level level);

    // Sends lines to the sink instead of stderr; an empty sink restores stderr.
    static void set_sink(Sink sink);

    // Also receives every line, whatever the threshold, before it is written
    // (and outside the log's lock, so it may call set_status); an empty
    // observer removes it. A program uses it to follow the work's phases.
    static void set_observer(Sink observer);

    // Whether lines go to stderr and stderr is a terminal, so that a status
    // line can be redrawn in place.
    static bool writes_to_terminal();
    // Shows (or with empty text removes) the terminal's status line: the last
    // line, redrawn in place and kept below the lines written meanwhile.
    // Does nothing unless writes_to_terminal().
    static void set_status(std::string_view text);

    // "trace", "debug", "info", "warn", "error" or "off".
    static std::string_view level_name(Level level);

private:
    static bool has_observer();
    static void write(Level level, std::string_view text);
};

}  // namespace ostra
