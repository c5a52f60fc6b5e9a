/*
 * Stores each value in a map for lookup and each key in a vector for order. Because set appends a
 * key only when the map lacks it, text() emits every key exactly once, in first-set order.
 */
#include "reporting/usage_event.h"

void UsageEvent::set(const std::string& key, const std::string& value) {
    auto it = m_values.find(key);
    if (it == m_values.end()) {
        m_keys.push_back(key);
        m_values.emplace(key, value);
    } else {
        it->second = value;
    }
}

std::string UsageEvent::value(const std::string& key) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? std::string() : it->second;
}

std::string UsageEvent::text() const {
    std::string out;
    for (const std::string& key : m_keys) {
        if (!out.empty()) out += kPairSeparator;
        out += key;
        out += '=';
        // at() cannot throw here, since a key enters m_keys only together with its map entry.
        out += m_values.at(key);
    }
    return out;
}
