// Installs crash capture, then dies as asked: "segv", "abort" or "throw".

#include "app/crash_capture.h"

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
    faultHere(argc > 1 ? argv[1] : "segv");
    return 0;
}
