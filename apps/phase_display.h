#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "platform/core/basic/logger.h"
#include "platform/core/basic/timer.h"

namespace ostra {

// Follows long library work while alive: the current phase (the bracketed
// name of the library's latest progress line, such as "FrameFieldSmoother"),
// the number of steps seen in it and the time elapsed. On a terminal this is
// one status line redrawn in place (below the library's own progress bars);
// otherwise a plain line on stderr at each new phase. Shows nothing while the
// Logger drops info lines (--quiet).
class PhaseDisplay {
public:
    PhaseDisplay();
    PhaseDisplay(const PhaseDisplay&) = delete;
    PhaseDisplay& operator=(const PhaseDisplay&) = delete;
    ~PhaseDisplay();

private:
    void observe(Logger::Level level, std::string_view text);

    std::mutex mutex_;
    Timer timer_;
    bool active_;
    bool terminal_;
    std::string phase_;
    unsigned int nb_phases_{0};
    unsigned int nb_steps_{0};
};

}  // namespace ostra
