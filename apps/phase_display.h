#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/basic/logger.h"
#include "platform/core/basic/progress_logger.h"
#include "platform/core/basic/timer.h"

namespace ostra {

// What the tool shows on stderr while it runs, for the whole process.
//
// The library reports its phases ("Frame field", "Resampling", ...) and the
// steps inside them through ProgressLogger; this shows them: one line per
// phase when it ends, with its duration and what it found or made, and on a
// terminal also a status line redrawn in place below them with the current
// phase, its step (a bar when the total is known, the count otherwise) and
// its elapsed time, moving at least four times a second so that a long step
// never looks hung. It also writes the Logger's lines: warnings as
// "warning: ...", info lines as they are, debug and trace lines (--verbose)
// with their level. With `show_progress` false (--quiet) phases are not
// shown. Nothing here changes what the library computes.
class PhaseDisplay {
public:
    explicit PhaseDisplay(bool show_progress);
    PhaseDisplay(const PhaseDisplay&) = delete;
    PhaseDisplay& operator=(const PhaseDisplay&) = delete;
    ~PhaseDisplay();

    // Removes the status line, so that what follows on stdout starts clean.
    void clear_status();

private:
    struct Task {
        std::string name;
        index_t nb_steps_done;
        index_t nb_steps;
        Timer timer;
    };

    void observe(const ProgressReport& report);
    void write_log_line(Logger::Level level, std::string_view text);
    void redraw_periodically();
    std::string status_text() const;
    // Writes `lines` (each ending with a newline) above the status line.
    void write_locked(std::string_view lines);

    const bool terminal_;
    std::mutex mutex_;
    std::vector<Task> tasks_;
    std::string status_;
    unsigned int nb_redraws_{0};
    bool stopping_{false};
    std::condition_variable wake_;
    std::thread redrawer_;
};

}  // namespace ostra
