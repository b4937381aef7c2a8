#include "platform/core/basic/progress_logger.h"

#include <algorithm>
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
    if (nb_steps == 0) return scale;
    return static_cast<index_t>(std::uint64_t{nb_steps_done} * scale / nb_steps);
}

}  // namespace

ProgressLogger::ProgressLogger(unsigned int level, std::string message, index_t nb_steps)
    : level_(logger_level(level)),
      display_(!Logger::is_enabled(level_)    ? Display::none
               : Logger::writes_to_terminal() ? Display::bar
                                              : Display::lines),
      message_(std::move(message)),
      nb_steps_(nb_steps),
      last_redraw_(std::chrono::steady_clock::now()) {
    if (display_ == Display::lines) {
        Logger::log(level_, message_, ": started, ", nb_steps_, " steps");
    } else if (display_ == Display::bar) {
        Logger::set_status(progress_text());
    }
}

ProgressLogger::~ProgressLogger() {
    const std::lock_guard<std::mutex> guard{mutex_};
    if (display_ == Display::none) return;
    if (display_ == Display::bar) Logger::set_status("");
    Logger::log(level_, message_, ": done ", nb_steps_done_, "/", nb_steps_, " in ",
                timer_.duration());
}

void ProgressLogger::increment() {
    const std::lock_guard<std::mutex> guard{mutex_};
    ++nb_steps_done_;
    show_progress();
}

index_t ProgressLogger::nb_steps_done() const {
    const std::lock_guard<std::mutex> guard{mutex_};
    return nb_steps_done_;
}

void ProgressLogger::show_progress() {
    if (display_ == Display::lines) {
        const index_t tenth = fraction_done(nb_steps_done_, nb_steps_, 10);
        // The last tenth is the end line's.
        if (tenth <= last_tenth_shown_ || tenth >= 10) return;
        last_tenth_shown_ = tenth;
        Logger::log(level_, progress_text());
    } else if (display_ == Display::bar) {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_redraw_ < redraw_interval) return;
        last_redraw_ = now;
        Logger::set_status(progress_text());
    }
}

std::string ProgressLogger::progress_text() const {
    const index_t percent = fraction_done(nb_steps_done_, nb_steps_, 100);
    const std::string counts = absl::StrCat(nb_steps_done_, "/", nb_steps_, " (", percent,
                                            "%) in ", timer_.duration());
    if (display_ != Display::bar) return absl::StrCat(message_, ": ", counts);
    const std::size_t filled = bar_width * std::min<index_t>(percent, 100) / 100;
    return absl::StrCat(message_, " [", std::string(filled, '#'),
                        std::string(bar_width - filled, '.'), "] ", counts);
}

}  // namespace ostra
