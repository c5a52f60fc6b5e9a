/*
 * Turns one text into a CSV field: the formula-guard apostrophe goes on first, and quoting is then
 * judged on the guarded text.
 */
#include "core/csv_field.h"

#include <cstring>

namespace {
// The NUL check is needed because strchr also finds the set's terminating NUL.
bool isOneOf(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }
bool isOuterSpace(char c) { return isOneOf(c, " \t\n\v\f\r"); }
}  // namespace

std::string CsvField(const std::string& bytes) {
    std::string t;
    if (!bytes.empty() && isOneOf(bytes.front(), "=+-@\t\r")) t += '\'';
    t += bytes;
    // For example, -1,2 becomes '-1,2 and then, because it holds a comma, is wrapped in double
    // quotes.
    const bool quote = t.find_first_of(",\"\r\n") != std::string::npos ||
                       (!t.empty() && (isOuterSpace(t.front()) || isOuterSpace(t.back())));
    if (!quote) return t;
    std::string out = "\"";
    for (char c : t) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

QString CsvField(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return QString::fromStdString(CsvField(std::string(utf8.constData(), size_t(utf8.size()))));
}
