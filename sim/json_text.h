/*
 * Wraps a RapidJSON writer over a string buffer behind chainable calls. Each call returns the same
 * object, so a whole answer can be written in one expression and read back with text(). Calls must
 * follow valid JSON nesting, keys before values inside objects.
 */
#pragma once
// A small fluent writer for the JSON answers, over RapidJSON's writer (which does the escaping).

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <string>

class JsonText {
public:
    JsonText& beginObject() { return ok(m_writer.StartObject()); }
    JsonText& endObject() { return ok(m_writer.EndObject()); }
    JsonText& beginArray() { return ok(m_writer.StartArray()); }
    JsonText& endArray() { return ok(m_writer.EndArray()); }
    JsonText& key(const std::string& k) {
        return ok(m_writer.Key(k.data(), static_cast<rapidjson::SizeType>(k.size())));
    }
    JsonText& value(int v) { return ok(m_writer.Int(v)); }
    JsonText& value(const std::string& v) {
        return ok(m_writer.String(v.data(), static_cast<rapidjson::SizeType>(v.size())));
    }
    JsonText& value(const char* v) { return value(std::string(v)); }
    // Copies whatever has been written so far.
    std::string text() const { return std::string(m_buffer.GetString(), m_buffer.GetSize()); }

private:
    // Takes the writer's result only to turn each call into a chainable reference.
    JsonText& ok(bool) { return *this; }
    rapidjson::StringBuffer m_buffer;
    // Declared after m_buffer, so the buffer already exists when the writer is constructed on it.
    rapidjson::Writer<rapidjson::StringBuffer> m_writer{m_buffer};
};
