#pragma once

#include <string>

#include "platform/core/basic/export.h"

namespace ostra {

// A file or a folder of files that must not outlive the process when a
// signal ends it: while a RemovalOnSignal is alive, the handlers installed by
// install_removal_on_signal() remove its path before the signal takes its
// course. The process's normal exits and exceptions are the owner's to clean
// up (destructors run then); signals skip destructors.
class OPENOSTRA_API RemovalOnSignal {
public:
    // `path` should be absolute: the handler may run in another working
    // directory. At most 64 paths are held at once; the others are not
    // removed on a signal (they are still removed on the normal paths).
    explicit RemovalOnSignal(const std::string& path);
    RemovalOnSignal(const RemovalOnSignal&) = delete;
    RemovalOnSignal& operator=(const RemovalOnSignal&) = delete;
    ~RemovalOnSignal();

private:
    int slot_;
};

// Installs the handlers of SIGINT, SIGTERM, SIGHUP and SIGXFSZ (a write past
// the file-size limit) that remove the registered paths, then restore the
// default action and raise the signal again, so the process ends as it would
// have, with the same status.
OPENOSTRA_API void install_removal_on_signal();

}  // namespace ostra
