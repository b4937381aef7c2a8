#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/core/basic/common.h"
#include "platform/core/basic/export.h"
#include "platform/core/basic/logger.h"
#include "platform/core/basic/timer.h"

namespace ostra {

// What a ProgressLogger tells the progress observer.
struct ProgressReport {
    enum struct Stage { start, step, end };
    Stage stage;
    std::string_view task;
    index_t nb_steps_done;
    // NO_ID when the task does not know how many steps it takes.
    index_t nb_steps;
    // What the task found or made, set before its end; may be empty.
    std::string_view result;
};

// Reports the progress of a task of nb_steps steps through the Logger.
// On a terminal a bar is redrawn in place at most about ten times a second;
// otherwise it writes one line at the start, one at each tenth of the steps and
// one at the end, each with the message, the steps done and the time spent.
// The end line is written by the destructor, also when the task stopped early.
//
// A program that draws progress itself installs a progress observer: every
// task then reports its start, each step and its end to it (whatever the
// Logger's threshold), draws no bar, and writes its lines at the trace level
// only. Tasks may nest (a phase and the steps inside it); they start and end
// on one thread, their steps may come from any.
class OPENOSTRA_API ProgressLogger {
public:
    using Observer = std::function<void(const ProgressReport& report)>;

    // level: the verbosity of its lines, 0 for info, 1 for debug, 2 and more
    // for trace. Nothing is shown while the Logger drops that level.
    ProgressLogger(unsigned int level, std::string message, index_t nb_steps);
    // A task whose number of steps is not known beforehand (rounds until
    // nothing changes).
    ProgressLogger(unsigned int level, std::string message);
    ProgressLogger(const ProgressLogger&) = delete;
    ProgressLogger& operator=(const ProgressLogger&) = delete;
    ~ProgressLogger();

    // Counts one more step done; safe from several threads.
    void increment();

    // What the task found or made, for people ("1031 of the 1034 element
    // quadrangles found"): added to the end line and to the end report.
    void set_result(std::string result);

    index_t nb_steps_done() const;

    // Receives the reports of every task, one call at a time; an empty
    // observer restores the tasks' own display.
    static void set_observer(Observer observer);

private:
    enum struct Display { none, lines, bar };

    std::string progress_text() const;
    void show_progress();
    void report(ProgressReport::Stage stage) const;

    mutable std::mutex mutex_;
    Timer timer_;
    bool observed_;
    Logger::Level level_;
    Display display_;
    std::string message_;
    index_t nb_steps_;
    index_t nb_steps_done_{0};
    index_t last_tenth_shown_{0};
    std::string result_;
    std::chrono::steady_clock::time_point last_redraw_;
};

}  // namespace ostra
