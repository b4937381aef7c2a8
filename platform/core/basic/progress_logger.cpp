/*
 * Implements task progress reporting. At construction, each task chooses to show nothing, log
 * lines or redraw a terminal status bar, and whether to report to the observer. increment() counts
 * a step under the task's mutex, then reports and updates the display. The destructor sends the
 * end report and writes the final line. The observer and an installed flag live in one static
 * state shared by every task.
 */
#include "platform/core/basic/progress_logger.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "absl/strings/str_cat.h"

namespace ostra {
namespace {

constexpr std::chrono::milliseconds redraw_interval{100};
constexpr std::size_t bar_width = 30;

Logger::Level logger_level(unsigned int verbosity) {
    switch (verbosity) {
        case 0:
            return Logger::Level::info;
        case 1:
            return Logger::Level::debug;
        default:
            return Logger::Level::trace;
    }
}

// Steps done in tenths (0 to 10) or in percent, with no step counting as all done.
index_t fraction_done(index_t nb_steps_done, index_t nb_steps, index_t scale) {
    // With no steps, the task counts as fully done. For example, 7 of 20 steps at scale 10 gives
    // 70 / 20 = 3. The 64-bit product keeps done * scale from overflowing.
    if (nb_steps == 0) return scale;
    return static_cast<index_t>(std::uint64_t{nb_steps_done} * scale / nb_steps);
}

struct ObserverState {
    std::mutex mutex;
    ProgressLogger::Observer observer;
    // Constructors read this flag without the mutex, so an unobserved task never takes the shared
    // lock. The mutex guards the observer itself.
    std::atomic<bool> installed{false};
};

ObserverState& observer_state() {
    static ObserverState state;
    return state;
}

}  // namespace

// The initializers depend on declaration order: level_ reads observed_, and display_ reads level_.
// An observed task logs at trace level and never gets Display::bar.
ProgressLogger::ProgressLogger(unsigned int level, std::string message, index_t nb_steps)
    : observed_(observer_state().installed.load(std::memory_order_relaxed)),
      level_(observed_ ? Logger::Level::trace : logger_level(level)),
      display_(!Logger::is_enabled(level_)                  ? Display::none
               : !observed_ && Logger::writes_to_terminal() ? Display::bar
                                                            : Display::lines),
      message_(std::move(message)),
      nb_steps_(nb_steps),
      last_redraw_(std::chrono::steady_clock::now()) {
    report(ProgressReport::Stage::start);
    if (display_ == Display::lines) {
        // NO_ID as nb_steps means the number of steps is unknown.
        if (nb_steps_ == NO_ID) {
            Logger::log(level_, message_, ": started");
        } else {
            Logger::log(level_, message_, ": started, ", nb_steps_, " steps");
        }
    } else if (display_ == Display::bar) {
        Logger::set_status(progress_text());
    }
}

ProgressLogger::ProgressLogger(unsigned int level, std::string message)
    : ProgressLogger(level, std::move(message), NO_ID) {}

ProgressLogger::~ProgressLogger() {
    const std::lock_guard<std::mutex> guard{mutex_};
    report(ProgressReport::Stage::end);
    if (display_ == Display::none) return;
    // The status bar is cleared before the end line is logged.
    if (display_ == Display::bar) Logger::set_status("");
    // A phase that counts no step of its own says only when it ended.
    const std::string counts = nb_steps_ != NO_ID ? absl::StrCat(" ", nb_steps_done_, "/", nb_steps_)
                               : nb_steps_done_ > 0 ? absl::StrCat(" ", nb_steps_done_)
                                                    : "";
    Logger::log(level_, message_, ": done", counts, " in ", timer_.duration(),
                result_.empty() ? "" : ": ", result_);
}

void ProgressLogger::increment() {
    const std::lock_guard<std::mutex> guard{mutex_};
    ++nb_steps_done_;
    // report and show_progress run under mutex_, so steps from several threads reach the observer
    // and the display one at a time, each seeing its own count.
    report(ProgressReport::Stage::step);
    show_progress();
}

void ProgressLogger::set_result(std::string result) {
    const std::lock_guard<std::mutex> guard{mutex_};
    result_ = std::move(result);
}

index_t ProgressLogger::nb_steps_done() const {
    const std::lock_guard<std::mutex> guard{mutex_};
    return nb_steps_done_;
}

void ProgressLogger::set_observer(Observer observer) {
    auto& state = observer_state();
    const std::lock_guard<std::mutex> guard{state.mutex};
    // Only tasks constructed afterwards read this flag. Tasks already alive keep the choice they
    // stored in observed_.
    state.installed.store(static_cast<bool>(observer), std::memory_order_relaxed);
    state.observer = std::move(observer);
}

void ProgressLogger::report(ProgressReport::Stage stage) const {
    if (!observed_) return;
    auto& state = observer_state();
    const std::lock_guard<std::mutex> guard{state.mutex};
    // A task built while an observer was installed may report after the observer is cleared; this
    // check skips the call then.
    if (!state.observer) return;
    state.observer(ProgressReport{.stage = stage,
                                  .task = message_,
                                  .nb_steps_done = nb_steps_done_,
                                  .nb_steps = nb_steps_,
                                  .result = result_});
}

void ProgressLogger::show_progress() {
    if (display_ == Display::lines) {
        if (nb_steps_ == NO_ID) {
            // With an unknown count, every step gets its own line.
            Logger::log(level_, progress_text());
            return;
        }
        const index_t tenth = fraction_done(nb_steps_done_, nb_steps_, 10);
        // The last tenth is the end line's.
        if (tenth <= last_tenth_shown_ || tenth >= 10) return;
        last_tenth_shown_ = tenth;
        Logger::log(level_, progress_text());
    } else if (display_ == Display::bar) {
        const auto now = std::chrono::steady_clock::now();
        // Steps between redraws are still counted; only the drawing is skipped.
        if (now - last_redraw_ < redraw_interval) return;
        last_redraw_ = now;
        Logger::set_status(progress_text());
    }
}

std::string ProgressLogger::progress_text() const {
    if (nb_steps_ == NO_ID) {
        return absl::StrCat(message_, ": ", nb_steps_done_, " done in ", timer_.duration());
    }
    const index_t percent = fraction_done(nb_steps_done_, nb_steps_, 100);
    const std::string counts = absl::StrCat(nb_steps_done_, "/", nb_steps_, " (", percent,
                                            "%) in ", timer_.duration());
    if (display_ != Display::bar) return absl::StrCat(message_, ": ", counts);
    // Example: 7 of 20 steps is 35%, so filled = 30 * 35 / 100 = 10 '#' followed by 20 '.'.
    const std::size_t filled = bar_width * std::min<index_t>(percent, 100) / 100;
    return absl::StrCat(message_, " [", std::string(filled, '#'),
                        std::string(bar_width - filled, '.'), "] ", counts);
}

}  // namespace ostra
