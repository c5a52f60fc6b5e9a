// Installs crash capture, then dies as asked: "segv", "abort" or "throw"; "segv-allocator-held"
// faults while another thread holds the allocator's lock (exit code 77 when the build cannot).

#include "app/crash_capture.h"
#include "held_allocator.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// Global and exported, so the trace can name it.
__attribute__((noinline)) void faultHere(const char* how);
__attribute__((noinline)) void faultHere(const char* how) {
    if (std::strcmp(how, "abort") == 0) std::abort();
    if (std::strcmp(how, "throw") == 0) throw std::runtime_error("nobody catches this");
    std::raise(SIGSEGV);
}

int main(int argc, char** argv) {
    InstallCrashCapture();
    if (argc > 1 && std::strcmp(argv[1], "segv-allocator-held") == 0 && !HoldAllocatorForever())
        return 77;
    faultHere(argc > 1 ? argv[1] : "segv");
    return 0;
}
