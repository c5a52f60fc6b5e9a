#pragma once
// Picks a few members out of the small JSON texts that chat messages carry (the sender, the badge)
// with RapidJSON's SAX reader, parsing in place: no document is built. (The DOM parser also trips
// UBSan in RapidJSON 1.1's own stack code on its first allocation.)
//
// The members are those of the object reached from the root object through `path` (each step the
// first member of that name, which must be an object). For each wanted member only its first
// occurrence counts, and only when its value has the wanted kind, as a DOM lookup would.

#include <string>
#include <vector>

namespace netpacket {

struct JsonField {
    enum Kind { kText, kInteger };
    JsonField(const char* name, Kind kind) : name(name), kind(kind) {}

    const char* name;
    Kind kind;
    bool taken = false;  // present, with a value of the wanted kind
    std::string text;
    int integer = 0;  // the low 32 bits of any JSON integer
};

// False when the text is not valid JSON or its root is not an object; the fields may then hold
// part of what was read and must not be used. At most 8 fields and 8 path steps.
bool PickJsonFields(const char* text, std::size_t length, const std::vector<const char*>& path,
                    std::vector<JsonField>& fields);

}  // namespace netpacket
