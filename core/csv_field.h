#pragma once
// One field of a CSV file, for every export the program writes (the interaction window's count
// and queue, the recap's gifts and chat, `qxhistory export --format csv`).

#include <QString>

#include <string>

// The bytes as one field: quoted when they hold a comma, a quote, a line break or outer spaces,
// quotes doubled; other bytes (NUL, invalid UTF-8) are kept as they are. Chat text is outside
// input: a field that a spreadsheet would run as a formula (it starts with =, +, -, @, a tab or a
// carriage return) gets a leading apostrophe, so the cell shows the text instead of computing it.
std::string CsvField(const std::string& bytes);
// The same for a text (UTF-8 in between).
QString CsvField(const QString& text);
