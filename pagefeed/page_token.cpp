#include "pagefeed/page_token.h"

#include <QRandomGenerator>

QByteArray NewPageToken() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex();
}

bool IsWellFormedToken(const QByteArray& text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool TokenMatches(const QByteArray& given, const QByteArray& expected) {
    if (expected.isEmpty()) return false;
    // Every byte of `expected` is looked at whatever `given` holds; only the lengths (which the
    // format fixes) show in the time taken.
    unsigned diff = given.size() == expected.size() ? 0u : 1u;
    for (int i = 0; i < expected.size(); ++i) {
        const char g = i < given.size() ? given[i] : 0;
        diff |= static_cast<unsigned char>(g ^ expected[i]);
    }
    return diff == 0;
}
