#pragma once
// INI text of one file: reading one value and replacing one value, keeping every other line as it
// is (garbage lines, comments, other sections, duplicates, the byte-order mark, CR LF line ends).
// Section and key names compare without regard to ASCII case, as the Windows INI functions do.

#include <QByteArray>
#include <QHash>
#include <QString>

namespace ini {

// The value of the first `key` in `section`, trimmed; a null QString when absent.
QString readValue(const QByteArray& fileBytes, const QString& section, const QString& key);

// Every key of `section` (keys case-folded) with its value as readValue gives it: the first one
// wins, across every header of that section.
QHash<QString, QString> sectionValues(const QByteArray& fileBytes, const QString& section);

// The file's bytes with `key` in `section` set to `value` (added, with the section when needed).
QByteArray withValue(const QByteArray& fileBytes, const QString& section, const QString& key,
                     const QString& value);

// A key is stored only when it cannot be read back as something else: not empty, no line break,
// no "=", and not starting with "[" or ";" once trimmed.
bool isStorableKey(const QString& key);

// A value is stored on one line: line breaks become spaces, so it cannot add lines of its own.
QString storableValue(const QString& value);

}  // namespace ini
