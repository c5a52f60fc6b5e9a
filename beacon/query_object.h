#pragma once
// The table libBeacon.so hands out from its one export, CreateQueryObject. Callers reach the
// entry points by their place in it, so the fields and their order are fixed: nine machine words.

#include <cstdint>

extern "C" {

struct BeaconQueryObject {
    const char* name;  // "StatLog"
    std::uintptr_t reserved0;
    // enabled = (mode == 1); returns the new value. While disabled, no signed query is sent.
    bool (*SetEnabled)(int mode);
    const void* reserved1;
    const void* reserved2;
    // Returns 0 when queued as a signed query, -1 when out of memory, -2 on a checksum mismatch,
    // -3 when the signed-query path did not take it. See beacon.cpp for the arguments.
    int (*Report)(const char* name, const char* url, const char* data, int length,
                  std::uint32_t time, std::uint32_t checksum, int wait);
    std::uintptr_t reserved3;
    std::uintptr_t reserved4;
    // Bounded wait until both senders have sent what they hold.
    void (*Finish)();
};

typedef const BeaconQueryObject* (*CreateQueryObjectFn)();

}  // extern "C"

static_assert(sizeof(BeaconQueryObject) == 9 * sizeof(void*), "nine machine words");

#define BEACON_LIBRARY_FILE "libBeacon.so"
#define BEACON_EXPORT_NAME "CreateQueryObject"
