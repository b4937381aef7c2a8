/*
 * Keeps a fixed table of paths that the signal handler deletes before letting the signal end the
 * process. A constructor claims a free slot with an atomic exchange and copies its path in, and
 * the destructor releases the slot. The handler walks the table, removes each ready path, then
 * raises the signal again with the default action.
 */
#include "platform/core/basic/removal_on_signal.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ostra {
namespace {

constexpr int nb_slots = 64;
constexpr std::size_t max_path = 4096;

// Plain character arrays and atomic flags: all a signal handler may read.
struct Slot {
    std::atomic<bool> used{false};
    // ready is set only after the path is copied, and cleared before used on release, so the
    // handler never reads a half-written path.
    std::atomic<bool> ready{false};
    std::array<char, max_path> path{};
};

std::array<Slot, nb_slots> slots;

// Only system calls a signal handler may make: the folder's entries are read
// with getdents64 (opendir allocates), and a folder holds files only.
void remove_path(const char* path) {
    // unlink succeeds for a file. Otherwise the path is opened as a folder, its entries are
    // unlinked, and the folder is removed. O_NOFOLLOW keeps a symbolic link's target from being
    // emptied.
    if (::unlink(path) == 0) return;
    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (folder < 0) return;
    alignas(8) char buffer[4096];
    for (;;) {
        const long size = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (size <= 0) break;
        for (long offset = 0; offset < size;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + offset);
            // d_reclen is the length of the current record and leads to the next one. Each
            // getdents64 call returns the records that fit, and 0 at the end.
            offset += entry->d_reclen;
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            ::unlinkat(folder, name, 0);
        }
    }
    ::close(folder);
    ::rmdir(path);
}

extern "C" void remove_then_raise(int signal) {
    for (auto& slot : slots) {
        if (slot.used.load() && slot.ready.load()) remove_path(slot.path.data());
    }
    // With the default action restored, the raised signal ends the process as it would have
    // without the handler.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

RemovalOnSignal::RemovalOnSignal(const std::string& path) : slot_(-1) {
    // A path too long for a slot with its terminator gets no slot, as when all 64 are taken. slot_
    // then stays -1, and the destructor does nothing.
    if (path.size() >= max_path) return;
    for (int index = 0; index < nb_slots; ++index) {
        bool expected = false;
        if (!slots[index].used.compare_exchange_strong(expected, true)) continue;
        std::memcpy(slots[index].path.data(), path.c_str(), path.size() + 1);
        slots[index].ready.store(true);
        slot_ = index;
        return;
    }
}

RemovalOnSignal::~RemovalOnSignal() {
    if (slot_ < 0) return;
    slots[slot_].ready.store(false);
    slots[slot_].used.store(false);
}

void install_removal_on_signal() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) {
        struct sigaction action {};
        action.sa_handler = remove_then_raise;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace ostra
