#include "apps/phase_display.h"

#include <cstdio>

#include "absl/strings/str_cat.h"

namespace ostra {
namespace {

absl::string_view as_absl(std::string_view text) {
    return {text.data(), text.size()};
}

}  // namespace

PhaseDisplay::PhaseDisplay()
    : active_(Logger::is_enabled(Logger::Level::info)),
      terminal_(Logger::writes_to_terminal()) {
    if (!active_) return;
    Logger::set_observer(
        [this](Logger::Level level, std::string_view text) { observe(level, text); });
}

PhaseDisplay::~PhaseDisplay() {
    if (!active_) return;
    Logger::set_observer({});
    if (terminal_) Logger::set_status("");
}

void PhaseDisplay::observe(Logger::Level level, std::string_view text) {
    // The library's progress lines are trace lines that start with "[Name] ".
    const auto end = text.find("] ");
    if (level != Logger::Level::trace || text.empty() || text.front() != '[' ||
        end == std::string_view::npos) {
        return;
    }
    const auto phase = text.substr(1, end - 1);
    const auto step = text.substr(end + 2);
    const std::lock_guard<std::mutex> guard{mutex_};
    const bool new_phase = phase != phase_;
    if (new_phase) {
        phase_.assign(phase);
        ++nb_phases_;
        nb_steps_ = 0;
    }
    ++nb_steps_;
    if (terminal_) {
        Logger::set_status(absl::StrCat("Phase ", nb_phases_, " ", phase_, ", step ",
                                        nb_steps_, ": ", as_absl(step), " (",
                                        timer_.duration(), ")"));
    } else if (new_phase) {
        const auto line = absl::StrCat("Phase ", nb_phases_, ": ", phase_, " at ",
                                       timer_.duration(), "\n");
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

}  // namespace ostra
