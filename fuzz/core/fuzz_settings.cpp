// The settings file reader and writer on arbitrary file contents: nothing crashes, a value written
// reads back as written, and every other key keeps the value it had.

#include "core/ini_text.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString section = QStringLiteral("assistant_setting");
    const QString key = QStringLiteral("bk_trans");
    const QString other = QStringLiteral("font_size");

    const QString otherBefore = ini::readValue(file, section, other);
    const QByteArray written = ini::withValue(file, section, key, QStringLiteral("150"));
    if (ini::readValue(written, section, key) != QStringLiteral("150")) std::abort();
    // Bytes that are not UTF-8 may be normalised; the other key's text must otherwise survive.
    if (QString::fromUtf8(file).toUtf8() == file &&
        ini::readValue(written, section, other) != otherBefore)
        std::abort();
    // Writing the same value again changes nothing.
    if (ini::withValue(written, section, key, QStringLiteral("150")) != written) std::abort();
    return 0;
}
