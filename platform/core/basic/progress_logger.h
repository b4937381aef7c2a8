#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include "platform/core/basic/common.h"
#include "platform/core/basic/export.h"
#include "platform/core/basic/logger.h"
#include "platform/core/basic/timer.h"

namespace ostra {

// Reports the progress of a task of nb_steps steps through the Logger.
// On a terminal a bar is redrawn in place at most about ten times a second;
// otherwise it writes one line at the start, one at each tenth of the steps and
// one at the end, each with the message, the steps done and the time spent.
// The end line is written by the destructor, also when the task stopped early.
class OPENOSTRA_API ProgressLogger {
public:
    // level: the verbosity of its lines, 0 for info, 1 for debug, 2 and more
    // for trace. Nothing is shown while the Logger drops that level.
    ProgressLogger(unsigned int level, std::string message, index_t nb_steps);
    ProgressLogger(const ProgressLogger&) = delete;
    ProgressLogger& operator=(const ProgressLogger&) = delete;
    ~ProgressLogger();

    // Counts one more step done; safe from several threads.
    void increment();

    index_t nb_steps_done() const;

private:
    enum struct Display { none, lines, bar };

    std::string progress_text() const;
    void show_progress();

    mutable std::mutex mutex_;
    Timer timer_;
    Logger::Level level_;
    Display display_;
    std::string message_;
    index_t nb_steps_;
    index_t nb_steps_done_{0};
    index_t last_tenth_shown_{0};
    std::chrono::steady_clock::time_point last_redraw_;
};

}  // namespace ostra
