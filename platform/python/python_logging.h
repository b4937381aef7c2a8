#pragma once
// The library's log lines go to Python's logging, logger "ostra_hybrid", so
// that a Python program sees them as it sees its own (and, unconfigured,
// only the warnings and errors).

#include <pybind11/pybind11.h>

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/basic/logger.h"

namespace ostra::python {

inline constexpr const char* logger_name = "ostra_hybrid";

// Python's logging level for the library's; trace lines get level 5, below
// DEBUG.
inline int python_level(Logger::Level level) {
    switch (level) {
        case Logger::Level::trace:
            return 5;
        case Logger::Level::debug:
            return 10;
        case Logger::Level::info:
            return 20;
        case Logger::Level::warn:
            return 30;
        case Logger::Level::error:
        case Logger::Level::off:
            break;
    }
    return 40;
}

// The library formats only the lines the Python logger would keep: its
// threshold follows the logger's effective level, read at each call of a
// long-running function (the level may change between calls).
inline void follow_python_log_level() {
    namespace py = pybind11;
    const auto level = py::module_::import("logging")
                           .attr("getLogger")(logger_name)
                           .attr("getEffectiveLevel")()
                           .cast<int>();
    for (const auto candidate :
         {Logger::Level::trace, Logger::Level::debug, Logger::Level::info,
          Logger::Level::warn, Logger::Level::error}) {
        if (level <= python_level(candidate)) {
            Logger::set_level(candidate);
            return;
        }
    }
    Logger::set_level(Logger::Level::off);
}

// Lines logged since the last hand-over to Python. A line may come from a
// worker thread while the interpreter lock is held by the caller waiting for
// it, so the sink never calls Python: it queues the line and asks the
// interpreter to run the hand-over on its main thread (Py_AddPendingCall,
// which needs no lock), where it runs between bytecodes or between a
// remesh's steps.
class PythonLogForwarding {
public:
    // Installs the sink; an exit hook hands the last lines over and removes
    // it before the interpreter goes.
    static void install() {
        namespace py = pybind11;
        static std::once_flag installed;
        std::call_once(installed, [] {
            Logger::set_sink([](Logger::Level level, std::string_view text) {
                instance().queue(level, text);
            });
            py::module_::import("atexit").attr("register")(py::cpp_function([] {
                Logger::set_sink({});
                hand_over(nullptr);
            }));
        });
        follow_python_log_level();
    }

private:
    // Never destroyed: a line may still come during the process's exit.
    static PythonLogForwarding& instance() {
        static auto* forwarding = new PythonLogForwarding;
        return *forwarding;
    }

    void queue(Logger::Level level, std::string_view text) {
        const std::lock_guard<std::mutex> guard{mutex_};
        lines_.emplace_back(level, std::string{text});
        if (!scheduled_) scheduled_ = Py_AddPendingCall(&hand_over, nullptr) == 0;
    }

    static int hand_over(void*) {
        namespace py = pybind11;
        std::vector<std::pair<Logger::Level, std::string>> lines;
        {
            auto& forwarding = instance();
            const std::lock_guard<std::mutex> guard{forwarding.mutex_};
            lines.swap(forwarding.lines_);
            forwarding.scheduled_ = false;
        }
        if (lines.empty()) return 0;
        try {
            const auto logger =
                py::module_::import("logging").attr("getLogger")(logger_name);
            for (const auto& [level, text] : lines)
                logger.attr("log")(python_level(level), "%s", text);
        } catch (py::error_already_set& error) {
            // A failing handler must not surface as an error of whatever
            // Python code happened to run.
            error.discard_as_unraisable("forwarding the library's log to Python");
        }
        return 0;
    }

    std::mutex mutex_;
    std::vector<std::pair<Logger::Level, std::string>> lines_;
    bool scheduled_{false};
};

}  // namespace ostra::python
