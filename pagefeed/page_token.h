#pragma once
// The page's secret: 128 random bits as 32 lower-case hex digits, from the system's CSPRNG. Anyone
// holding the URL can read the room, so the comparison never stops at the first differing byte.

#include <QByteArray>

// A new token from QRandomGenerator::system().
QByteArray NewPageToken();

// Whether `text` looks like a token (32 hex digits); a stored value that does not is replaced.
bool IsWellFormedToken(const QByteArray& text);

// Compares in time that depends only on the lengths, never on where the texts differ. An empty
// `expected` matches nothing.
bool TokenMatches(const QByteArray& given, const QByteArray& expected);
