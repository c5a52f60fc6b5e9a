// The usage event's extra JSON on arbitrary text: the event is built and handed to a report
// bridge whose library is missing, as in a run without libBeacon.so. Nothing crashes or leaks.

#include "reporting/report_bridge.h"
#include "reporting/usage_event.h"
#include "reporting/usage_reporter.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every report says the library is missing on standard output; libFuzzer talks on stderr.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static ReportBridge bridge({"/nonexistent/libBeacon.so"});
    static UsageReporter reporter(bridge, [] { return std::string("10.0.0.1"); });
    const std::string extra(reinterpret_cast<const char*>(data), size);
    reporter.ReportEvent("1001", "value", "42", extra);

    // The event itself: a key set twice keeps one place.
    UsageEvent event;
    event.set(extra, "a");
    event.set(extra, "b");
    if (event.value(extra) != "b") std::abort();
    return 0;
}
