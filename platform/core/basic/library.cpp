#include "platform/core/basic/library.h"

#include "platform/core/basic/logger.h"

namespace ostra {

Library::Library() = default;

Library::~Library() = default;

void Library::call_initialize(std::string_view library_name) {
    // Held across do_initialize() so that concurrent callers return only once
    // the modules this one depends on are up.
    const std::lock_guard<std::mutex> guard{initialize_mutex_};
    if (initialized_) return;
    do_initialize();
    initialized_ = true;
    Logger::debug("[Library] ", library_name, " initialized");
}

}  // namespace ostra
