#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/core/basic/logger.h"
#include "platform/core/basic/timer.h"

namespace ostra::bench {

// While alive, prints every log line from trace level up on stderr after the
// time elapsed since its construction, which gives the phase timings.
class TimedLog {
public:
    TimedLog() {
        Logger::set_level(Logger::Level::trace);
        Logger::set_sink([this](Logger::Level level, std::string_view text) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::duration<double>(timer_.elapsed_seconds()));
            std::fprintf(stderr, "[%s +%s] %.*s\n",
                         std::string{Logger::level_name(level)}.c_str(),
                         Timer::duration_text(elapsed).c_str(),
                         static_cast<int>(text.size()), text.data());
        });
    }
    TimedLog(const TimedLog&) = delete;
    TimedLog& operator=(const TimedLog&) = delete;
    ~TimedLog() {
        Logger::set_sink({});
        Logger::set_level(Logger::Level::info);
    }

private:
    Timer timer_;
};

}  // namespace ostra::bench
