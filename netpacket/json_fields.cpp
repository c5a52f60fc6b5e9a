#include "netpacket/json_fields.h"

#include <cstdint>
#include <cstring>
#include <rapidjson/reader.h>

namespace netpacket {

namespace {

class Picker : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Picker> {
public:
    Picker(const std::vector<const char*>& path, std::vector<JsonField>& fields)
        : m_path(path),
          m_fields(fields),
          m_seenField(fields.size(), false),
          m_seenStep(path.size(), false) {}

    bool rootIsObject = false;

    bool Null() { return scalar(nullptr, nullptr); }
    bool Bool(bool) { return scalar(nullptr, nullptr); }
    bool Int(int i) { return integer(std::int64_t(i)); }
    bool Uint(unsigned u) { return integer(std::int64_t(u)); }
    bool Int64(std::int64_t i) { return integer(i); }
    bool Uint64(std::uint64_t u) { return integer(std::int64_t(u)); }
    bool Double(double) { return scalar(nullptr, nullptr); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return scalar(nullptr, nullptr); }
    bool String(const char* s, rapidjson::SizeType length, bool) {
        const std::string text(s, length);
        return scalar(&text, nullptr);
    }
    bool Key(const char* s, rapidjson::SizeType length, bool) {
        m_stack.back().key.assign(s, length);
        return true;
    }
    bool StartObject() { return open(true); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(false); }
    bool EndArray(rapidjson::SizeType) { return close(); }

private:
    struct Container {
        bool isObject;
        int level;  // path steps matched to reach this object, or -1 when off the path
        std::string key;
    };

    // Where a value that starts now lands: the wanted field's index, or -1.
    int fieldFor() {
        if (m_stack.empty()) return -1;
        Container& top = m_stack.back();
        if (!top.isObject || top.level != int(m_path.size())) return -1;
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            if (top.key == m_fields[i].name) {
                if (m_seenField[i]) return -1;
                m_seenField[i] = true;
                return int(i);
            }
        }
        return -1;
    }

    bool integer(std::int64_t value) {
        const std::int32_t low = std::int32_t(std::uint32_t(std::uint64_t(value)));
        return scalar(nullptr, &low);
    }

    bool scalar(const std::string* text, const std::int32_t* number) {
        const int i = fieldFor();
        if (i < 0) return true;
        JsonField& field = m_fields[std::size_t(i)];
        if (field.kind == JsonField::kText && text) {
            field.text = *text;
            field.taken = true;
        } else if (field.kind == JsonField::kInteger && number) {
            field.integer = *number;
            field.taken = true;
        }
        return true;
    }

    bool open(bool isObject) {
        int level = -1;
        if (m_stack.empty()) {
            rootIsObject = isObject;
            level = isObject ? 0 : -1;
        } else {
            fieldFor();  // a container is never the wanted kind, but it is the first occurrence
            Container& top = m_stack.back();
            if (top.isObject && top.level >= 0 && top.level < int(m_path.size()) &&
                top.key == m_path[std::size_t(top.level)] && !m_seenStep[std::size_t(top.level)]) {
                m_seenStep[std::size_t(top.level)] = true;
                if (isObject) level = top.level + 1;
            }
        }
        m_stack.push_back({isObject, level, std::string()});
        return true;
    }

    bool close() {
        m_stack.pop_back();
        return true;
    }

    const std::vector<const char*>& m_path;
    std::vector<JsonField>& m_fields;
    std::vector<bool> m_seenField;
    std::vector<bool> m_seenStep;
    std::vector<Container> m_stack;
};

}  // namespace

bool PickJsonFields(const char* text, std::size_t length, const std::vector<const char*>& path,
                    std::vector<JsonField>& fields) {
    // Parsed in place in a copy; the copy's terminator ends the text.
    std::string buffer(text, length);
    std::vector<JsonField> picked = fields;
    Picker picker(path, picked);
    rapidjson::Reader reader;
    rapidjson::InsituStringStream stream(&buffer[0]);
    const rapidjson::ParseResult ok = reader.Parse<rapidjson::kParseInsituFlag>(stream, picker);
    if (!ok || !picker.rootIsObject) return false;
    fields = std::move(picked);
    return true;
}

}  // namespace netpacket
