/*
 * Shows Logger lines and ProgressLogger reports on stderr while a PhaseDisplay lives. Reports
 * build a stack of tasks: the bottom task is the phase and later ones are its steps. Ending the
 * phase prints a summary line. On a terminal a status line is kept in status_ and rewritten after
 * every write, and a thread redraws it every 250 ms until the destructor sets stopping_. Every
 * write runs with mutex_ held, so log lines, phase lines and redraws never interleave.
 */
#include "apps/phase_display.h"

#include <unistd.h>

#include <chrono>

#include "analysis/figure_text.h"

namespace ostra {
namespace {

// Moves to the start of the terminal line and clears it.
constexpr std::string_view clear_line = "\r\x1b[K";
// Four redraws a second, so a long step keeps visibly moving.
constexpr std::chrono::milliseconds redraw_interval{250};
constexpr std::size_t bar_width = 20;

bool stderr_is_terminal() {
    // isatty returns 1 only for a terminal; output to a file or pipe gets plain lines with no
    // escape codes.
    return ::isatty(::fileno(stderr)) == 1;
}

void write_to_stderr(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

std::string_view level_prefix(Logger::Level level) {
    switch (level) {
        case Logger::Level::trace:
            return "[trace] ";
        case Logger::Level::debug:
            return "[debug] ";
        case Logger::Level::warn:
            return "warning: ";
        case Logger::Level::error:
            return "error: ";
        // Info lines have no prefix, and off never reaches a sink line with text of its own.
        case Logger::Level::info:
        case Logger::Level::off:
            break;
    }
    return "";
}

}  // namespace

// The log sink is installed even under --quiet. The redraw thread starts only when progress is
// shown on a terminal. The lambdas capture this, which is why copying is deleted.
PhaseDisplay::PhaseDisplay(bool show_progress) : terminal_(stderr_is_terminal()) {
    Logger::set_sink(
        [this](Logger::Level level, std::string_view text) { write_log_line(level, text); });
    if (!show_progress) return;
    ProgressLogger::set_observer([this](const ProgressReport& report) { observe(report); });
    if (terminal_) redrawer_ = std::thread{[this] { redraw_periodically(); }};
}

PhaseDisplay::~PhaseDisplay() {
    // The observer is removed first, so no report arrives during teardown. stopping_ is set under
    // the lock, so the redrawer's predicate sees it. The thread is joined before clear_status so
    // it cannot redraw afterwards, and the sink goes last so late log lines still print.
    ProgressLogger::set_observer({});
    {
        const std::lock_guard<std::mutex> guard{mutex_};
        stopping_ = true;
    }
    wake_.notify_all();
    if (redrawer_.joinable()) redrawer_.join();
    clear_status();
    Logger::set_sink({});
}

void PhaseDisplay::clear_status() {
    const std::lock_guard<std::mutex> guard{mutex_};
    if (status_.empty()) return;
    status_.clear();
    write_to_stderr(clear_line);
}

void PhaseDisplay::observe(const ProgressReport& report) {
    const std::lock_guard<std::mutex> guard{mutex_};
    switch (report.stage) {
        case ProgressReport::Stage::start:
            tasks_.push_back({std::string{report.task}, 0, report.nb_steps, Timer{}});
            break;
        case ProgressReport::Stage::step:
            // Steps of a task that is not the latest (a parallel loop's
            // straggler) change nothing shown.
            for (auto& task : tasks_) {
                // Matched by name, so every open task with that name is updated.
                if (task.name == report.task) task.nb_steps_done = report.nb_steps_done;
            }
            return;
        case ProgressReport::Stage::end: {
            if (tasks_.empty()) return;
            // When one task is left, its end is the phase's end; a step's end only pops and then
            // falls through to redraw the status.
            const bool is_phase = tasks_.size() == 1;
            const double seconds = tasks_.back().timer.elapsed_seconds();
            tasks_.pop_back();
            if (!is_phase) break;
            std::string line{report.task};
            line.append(" (").append(seconds_text(seconds)).append(")");
            if (!report.result.empty()) line.append(": ").append(report.result);
            // Clearing status_ makes the summary line replace the status line; a later redraw
            // brings the status back if tasks remain.
            status_.clear();
            write_locked(line + "\n");
            return;
        }
    }
    // Off a terminal, starts and step ends print nothing.
    if (!terminal_) return;
    status_ = status_text();
    write_locked("");
}

void PhaseDisplay::write_log_line(Logger::Level level, std::string_view text) {
    const std::lock_guard<std::mutex> guard{mutex_};
    std::string line{level_prefix(level)};
    line.append(text).append("\n");
    write_locked(line);
}

void PhaseDisplay::write_locked(std::string_view lines) {
    if (!terminal_) {
        write_to_stderr(lines);
        return;
    }
    std::string text{clear_line};
    // The status is written last, without a newline, so the cursor stays on it and the next
    // clear_line ("\r" then erase) removes it before new lines.
    text.append(lines).append(status_);
    write_to_stderr(text);
}

void PhaseDisplay::redraw_periodically() {
    std::unique_lock<std::mutex> lock{mutex_};
    // wait_for returns true only once stopping_ is set; each 250 ms timeout returns false and runs
    // one redraw.
    while (!wake_.wait_for(lock, redraw_interval, [this] { return stopping_; })) {
        if (tasks_.empty()) continue;
        ++nb_redraws_;
        status_ = status_text();
        write_locked("");
    }
}

// "Resampling: surfaces [#####.....] 3/7  | 2.1 s", or for a step count
// without a total "Relaxation: rounds 3  / 12.4 s".
std::string PhaseDisplay::status_text() const {
    if (tasks_.empty()) return {};
    constexpr std::string_view spinner = "|/-\\";
    std::string text{tasks_.front().name};
    const auto& step = tasks_.back();
    if (tasks_.size() > 1) text.append(": ").append(step.name);
    // NO_ID marks an unknown total, and a zero total is skipped to avoid dividing by it.
    if (step.nb_steps != NO_ID && step.nb_steps > 0) {
        const std::size_t filled =
            bar_width * std::min(step.nb_steps_done, step.nb_steps) / step.nb_steps;
        text.append(" [")
            .append(filled, '#')
            .append(bar_width - filled, '.')
            .append("] ")
            .append(std::to_string(step.nb_steps_done))
            .append("/")
            .append(std::to_string(step.nb_steps));
    } else if (step.nb_steps_done > 0) {
        text.append(" ").append(std::to_string(step.nb_steps_done));
    }
    // The spinner character is nb_redraws_ mod 4, so it advances only on periodic redraws, not on
    // report-driven ones.
    text.append("  ").append(1, spinner[nb_redraws_ % spinner.size()]).append(" ");
    // The time shown is the phase's elapsed time (front), not the current step's.
    text.append(seconds_text(tasks_.front().timer.elapsed_seconds()));
    return text;
}

}  // namespace ostra
