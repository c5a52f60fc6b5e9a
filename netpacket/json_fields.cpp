/*
 * Picks named members out of one JSON text with RapidJSON's SAX reader. PickJsonFields copies the
 * text into a per-thread buffer, and Picker follows the nesting with a stack of containers, each
 * recording how many path steps led to it. A value that starts directly inside the object reached
 * by every step is matched by fieldFor against the wanted names and copied into the caller's
 * JsonField when its kind fits. Each name and each path step counts only at its first occurrence,
 * usable or not.
 */
#include "netpacket/json_fields.h"

#include "core/json_guard.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <rapidjson/reader.h>

namespace netpacket {

namespace {

// These set the sizes of the seen-flag arrays; PickJsonFields refuses more fields or steps than
// this.
constexpr std::size_t kMaxFields = 8;
constexpr std::size_t kMaxPath = 8;

// Runs on the decoding thread; only the members asked for are copied out.
class Picker : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Picker> {
public:
    Picker(const std::vector<const char*>& path, std::vector<JsonField>& fields)
        : m_path(path), m_fields(fields) {
        m_stack.reserve(4);
    }

    // Set by the first container; a root array makes PickJsonFields return false even when the
    // text parses.
    bool rootIsObject = false;

    bool Null() { return other(); }
    bool Bool(bool) { return other(); }
    // Every integer form ends up here as int64; a Uint64 above INT64_MAX wraps, which leaves its
    // low 32 bits unchanged.
    bool Int(int i) { return integer(std::int64_t(i)); }
    bool Uint(unsigned u) { return integer(std::int64_t(u)); }
    bool Int64(std::int64_t i) { return integer(i); }
    bool Uint64(std::uint64_t u) { return integer(std::int64_t(u)); }
    bool Double(double) { return other(); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return other(); }
    bool String(const char* s, rapidjson::SizeType length, bool) {
        const int i = fieldFor();
        if (i >= 0 && m_fields[std::size_t(i)].kind == JsonField::kText) {
            m_fields[std::size_t(i)].text.assign(s, length);
            m_fields[std::size_t(i)].taken = true;
        }
        return true;
    }
    bool Key(const char* s, rapidjson::SizeType length, bool) {
        Container& top = m_stack.back();
        top.key = s;
        top.keyLength = length;
        return true;
    }
    bool StartObject() { return open(true); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(false); }
    bool EndArray(rapidjson::SizeType) { return close(); }

private:
    struct Container {
        bool isObject;
        int level;        // path steps matched to reach this object, or -1 when off the path
        const char* key;  // the current member's name; in-place parsing keeps it alive
        std::size_t keyLength;
    };

    static bool same(const Container& c, const char* name) {
        return c.key && std::strlen(name) == c.keyLength &&
               std::memcmp(c.key, name, c.keyLength) == 0;
    }

    // Where a value that starts now lands: the wanted field's index, or -1.
    int fieldFor() {
        if (m_stack.empty()) return -1;
        const Container& top = m_stack.back();
        // Only values directly in the object at the end of the path count, never deeper ones or
        // array elements.
        if (!top.isObject || top.level != int(m_path.size())) return -1;
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            if (same(top, m_fields[i].name)) {
                // A later member with the same name is ignored, even when the first had the wrong
                // kind.
                if (m_seenField[i]) return -1;
                m_seenField[i] = true;
                return int(i);
            }
        }
        return -1;
    }

    bool integer(std::int64_t value) {
        const int i = fieldFor();
        if (i >= 0 && m_fields[std::size_t(i)].kind == JsonField::kInteger) {
            // Keeps the low 32 bits: 4294967301 (2^32 + 5) gives 5, and 4294967295 gives -1.
            m_fields[std::size_t(i)].integer = std::int32_t(std::uint32_t(std::uint64_t(value)));
            m_fields[std::size_t(i)].taken = true;
        }
        return true;
    }

    bool other() {
        // Marking the name as seen here stops a later duplicate of the right kind from counting.
        fieldFor();  // present, but not of a wanted kind
        return true;
    }

    bool open(bool isObject) {
        int level = -1;
        if (m_stack.empty()) {
            rootIsObject = isObject;
            // A root array gets level -1, so nothing below it can ever match.
            level = isObject ? 0 : -1;
        } else {
            fieldFor();  // a container is never a wanted kind, but it is the first occurrence
            const Container& top = m_stack.back();
            const std::size_t step = std::size_t(top.level);
            // The child extends the path only if its key is the next step and that step was not
            // used before; an array under that key uses up the step but stays at -1, so no later
            // member can take the step.
            if (top.isObject && top.level >= 0 && step < m_path.size() && same(top, m_path[step]) &&
                !m_seenStep[step]) {
                m_seenStep[step] = true;
                if (isObject) level = top.level + 1;
            }
        }
        m_stack.push_back({isObject, level, nullptr, 0});
        return true;
    }

    bool close() {
        m_stack.pop_back();
        return true;
    }

    const std::vector<const char*>& m_path;
    std::vector<JsonField>& m_fields;
    std::array<bool, kMaxFields> m_seenField{};
    std::array<bool, kMaxPath> m_seenStep{};
    std::vector<Container> m_stack;
};

}  // namespace

bool PickJsonFields(const char* text, std::size_t length, const std::vector<const char*>& path,
                    std::vector<JsonField>& fields) {
    if (fields.size() > kMaxFields || path.size() > kMaxPath) return false;
    if (!JsonTextReadable(text, length)) return false;
    // Parsed in place in a copy, whose terminator ends the text. One buffer per thread.
    thread_local std::string buffer;
    buffer.assign(text, length);
    Picker picker(path, fields);
    rapidjson::Reader reader;
    rapidjson::InsituStringStream stream(&buffer[0]);
    const rapidjson::ParseResult ok = reader.Parse<rapidjson::kParseInsituFlag>(stream, picker);
    // ok is true only when the whole text parsed without error.
    return ok && picker.rootIsObject;
}

}  // namespace netpacket
