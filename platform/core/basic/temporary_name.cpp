/*
 * Builds the path followed by ".tmp", the process id, a hyphen and an atomic per-process counter:
 * for "out.txt" in process 4242 it gives "out.txt.tmp4242-0", then "out.txt.tmp4242-1".
 */
#include "platform/core/basic/temporary_name.h"

#include <atomic>

#include <unistd.h>

#include <absl/strings/str_cat.h>

namespace ostra {

std::string temporary_name(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return absl::StrCat(path, ".tmp", ::getpid(), "-", counter++);
}

}  // namespace ostra
