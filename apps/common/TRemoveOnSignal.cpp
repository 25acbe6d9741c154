#include "TRemoveOnSignal.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <mutex>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace rangelib::apps {

namespace {

constexpr std::size_t kEntries = 32;
constexpr std::size_t kNameLength = 4096;
constexpr std::size_t kSuffixes = 4;
constexpr std::size_t kSuffixLength = 16;

// An entry is Free, being written (Busy: the handler passes it over), or Held.
enum TState : int { kFree = 0, kBusy = 1, kHeld = 2 };

struct TEntry {
    std::atomic<int> State{kFree};
    char Name[kNameLength];
    char Suffixes[kSuffixes][kSuffixLength];
};

std::array<TEntry, kEntries> Entries;

void RemoveName(const char* name) noexcept {
#ifdef _WIN32
    _unlink(name);
#else
    unlink(name);
#endif
}

// Runs in the signal handler: only lock-free atomics, memcpy and unlink.
void RemoveHeld() noexcept {
    for (TEntry& entry : Entries) {
        if (entry.State.load(std::memory_order_acquire) != kHeld) continue;
        RemoveName(entry.Name);
        const std::size_t length = std::strlen(entry.Name);
        for (const char* suffix : entry.Suffixes) {
            const std::size_t more = std::strlen(suffix);
            if (more == 0) continue;
            char both[kNameLength + kSuffixLength];
            std::memcpy(both, entry.Name, length);
            std::memcpy(both + length, suffix, more + 1);
            RemoveName(both);
        }
    }
}

extern "C" void OnEndingSignal(int signal) {
    RemoveHeld();
#ifdef _WIN32
    std::signal(signal, SIG_DFL);
#endif
    // The action is the default again (SA_RESETHAND; on Windows, above): the signal, raised anew,
    // ends the process as it would have without the handler once this returns.
    std::raise(signal);
}

void InstallFor(int signal) {
#ifdef _WIN32
    void (*before)(int) = std::signal(signal, OnEndingSignal);
    if (before != SIG_DFL) std::signal(signal, before);
#else
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
#endif
}

// Writes the suffixes of a Busy entry; false when one is too long to hold.
bool WriteSuffixes(TEntry& entry, const std::vector<std::string>& suffixes) {
    if (suffixes.size() > kSuffixes) return false;
    for (std::size_t k = 0; k < kSuffixes; ++k) {
        const std::string text = k < suffixes.size() ? suffixes[k] : std::string();
        if (text.size() >= kSuffixLength) return false;
        std::memcpy(entry.Suffixes[k], text.c_str(), text.size() + 1);
    }
    return true;
}

}  // namespace

void TRemoveOnSignal::InstallHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        InstallFor(SIGINT);
        InstallFor(SIGTERM);
#ifndef _WIN32
        InstallFor(SIGHUP);
#endif
    });
}

int TRemoveOnSignal::Hold(const std::string& name, const std::vector<std::string>& suffixes) {
    if (name.empty() || name.size() >= kNameLength) return -1;
    for (std::size_t k = 0; k < kEntries; ++k) {
        TEntry& entry = Entries[k];
        int free = kFree;
        if (!entry.State.compare_exchange_strong(free, kBusy, std::memory_order_acquire)) continue;
        std::memcpy(entry.Name, name.c_str(), name.size() + 1);
        if (!WriteSuffixes(entry, suffixes)) {
            entry.State.store(kFree, std::memory_order_release);
            return -1;
        }
        entry.State.store(kHeld, std::memory_order_release);
        return static_cast<int>(k);
    }
    return -1;
}

void TRemoveOnSignal::SetSuffixes(int entry, const std::vector<std::string>& suffixes) {
    if (entry < 0) return;
    TEntry& held = Entries[static_cast<std::size_t>(entry)];
    held.State.store(kBusy, std::memory_order_release);
    // Suffixes that cannot be held leave none: the temporary file itself is still removed.
    if (!WriteSuffixes(held, suffixes)) WriteSuffixes(held, {});
    held.State.store(kHeld, std::memory_order_release);
}

void TRemoveOnSignal::Release(int entry) noexcept {
    if (entry < 0) return;
    Entries[static_cast<std::size_t>(entry)].State.store(kFree, std::memory_order_release);
}

}  // namespace rangelib::apps
