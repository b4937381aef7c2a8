/*
 * Keeps the process-wide log state in one function-local static and writes each line to the
 * installed sink or to stderr. On stderr, a terminal status line is cleared and redrawn around
 * each line. The threshold and the observer flag are atomics read without locks. The sink, the
 * status text and stderr writes share mutex, while the observer has its own observer_mutex;
 * write() calls the observer first and releases that lock before taking mutex.
 */
#include "platform/core/basic/logger.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace ostra {
namespace {

// Moves to the start of the terminal line and clears it.
constexpr std::string_view clear_line = "\r\x1b[K";

struct LogState {
    std::atomic<Logger::Level> level{Logger::Level::info};
    std::mutex mutex;
    Logger::Sink sink;
    std::string status;
    // Mirrors whether observer is set, so log() and write() can skip formatting and observer_mutex
    // when none is installed.
    std::atomic<bool> has_observer{false};
    std::mutex observer_mutex;
    Logger::Sink observer;
};

LogState& state() {
    // Built on first use, so logging works even from other static initializers.
    static LogState the_state;
    return the_state;
}

// One fwrite per line so that other writers to stderr cannot split it.
void write_to_stderr(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

bool stderr_is_terminal() {
    return ::isatty(::fileno(stderr)) == 1;
}

}  // namespace

Logger::Level Logger::level() {
    return state().level.load(std::memory_order_relaxed);
}

void Logger::set_level(Level level) {
    state().level.store(level, std::memory_order_relaxed);
}

bool Logger::is_enabled(Level level) {
    // Level::off is the highest value, so a threshold of off drops every other level, and a line
    // logged at off never passes.
    return level != Level::off && level >= Logger::level();
}

void Logger::set_sink(Sink sink) {
    const std::lock_guard<std::mutex> guard{state().mutex};
    state().sink = std::move(sink);
}

void Logger::set_observer(Sink observer) {
    auto& log_state = state();
    const std::lock_guard<std::mutex> guard{log_state.observer_mutex};
    // write() tests observer itself under this lock, so the flag only decides whether to take it.
    log_state.has_observer.store(static_cast<bool>(observer), std::memory_order_relaxed);
    log_state.observer = std::move(observer);
}

bool Logger::has_observer() {
    return state().has_observer.load(std::memory_order_relaxed);
}

bool Logger::writes_to_terminal() {
    const std::lock_guard<std::mutex> guard{state().mutex};
    return !state().sink && stderr_is_terminal();
}

void Logger::set_status(std::string_view text) {
    auto& log_state = state();
    const std::lock_guard<std::mutex> guard{log_state.mutex};
    // Status is kept only while lines go to a terminal on stderr, so a sink never receives control
    // codes.
    if (log_state.sink || !stderr_is_terminal()) return;
    log_state.status.assign(text);
    // Written without a newline, so the cursor stays on the status line for the next redraw.
    write_to_stderr(std::string{clear_line} + log_state.status);
}

std::string_view Logger::level_name(Level level) {
    switch (level) {
        case Level::trace:
            return "trace";
        case Level::debug:
            return "debug";
        case Level::info:
            return "info";
        case Level::warn:
            return "warn";
        case Level::error:
            return "error";
        case Level::off:
            break;
    }
    // Level::off and any value outside the listed cases give "off".
    return "off";
}

void Logger::write(Level level, std::string_view text) {
    auto& log_state = state();
    // The observer sees lines below the threshold too, because log() formats them whenever an
    // observer exists.
    if (log_state.has_observer.load(std::memory_order_relaxed)) {
        const std::lock_guard<std::mutex> guard{log_state.observer_mutex};
        if (log_state.observer) log_state.observer(level, text);
    }
    if (!is_enabled(level)) return;
    const std::lock_guard<std::mutex> guard{log_state.mutex};
    if (log_state.sink) {
        log_state.sink(level, text);
        return;
    }
    // Clear the status line, write the line, then redraw the status below it.
    std::string line{log_state.status.empty() ? "" : clear_line};
    line.append("[").append(level_name(level)).append("] ").append(text).append("\n");
    write_to_stderr(line.append(log_state.status));
}

}  // namespace ostra
