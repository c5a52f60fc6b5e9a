#pragma once
// One usage event: key=value pairs (UTF-8) kept in the order their keys were first set.

#include <map>
#include <string>
#include <vector>

class UsageEvent {
public:
    // A key occurs once: setting it again replaces the value and keeps its place.
    void set(const std::string& key, const std::string& value);
    std::string value(const std::string& key) const;  // empty when not set
    bool has(const std::string& key) const { return m_values.count(key) != 0; }

    // The pairs as "key=value" joined by ",,".
    std::string text() const;

    static constexpr const char* kPairSeparator = ",,";
    static constexpr const char* kTerminator = "#$;";

private:
    std::vector<std::string> m_keys;
    std::map<std::string, std::string> m_values;
};
