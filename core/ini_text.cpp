/*
 * Splits INI bytes into lines that keep their own line ends, plus a flag for the byte-order mark.
 * The lines are then scanned with a flag that turns on at each header naming the wanted section
 * and off at any other header. readValue and sectionValues only read. withValue edits one line or
 * inserts lines, then joins all lines again, so unchanged lines return with their original ends.
 */
#include "core/ini_text.h"

#include <QList>
#include <QStringDecoder>
#include <QStringList>

namespace ini {
namespace {

const QByteArray kBom("\xEF\xBB\xBF");

// Each line keeps the line end it had ("\r\n", "\n", or none for an unterminated last line), so
// a write reproduces every line it does not change byte for byte.
struct Line {
    QString text;
    QString eol;
};

struct Lines {
    bool bom = false;
    QString newEol = QStringLiteral("\n");  // for lines the write adds
    QList<Line> lines;
};

Lines split(const QByteArray& bytes) {
    Lines out;
    QByteArray body = bytes;
    if (body.startsWith(kBom)) {
        out.bom = true;
        body.remove(0, kBom.size());
    }
    // The mark taken off above is the file's own; a second one is text. (QString::fromUtf8 would
    // drop it as well, so every write would lose one more.)
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString text = decode(body);
    qsizetype start = 0;
    // Text that ends in a line break gives no empty last line, and empty bytes give no lines at
    // all. For example, a CR LF b splits into a with CR LF and b with no end.
    while (start < text.size()) {
        const qsizetype nl = text.indexOf(QLatin1Char('\n'), start);
        if (nl < 0) {
            out.lines.append({text.mid(start), QString()});
            break;
        }
        Line line{text.mid(start, nl - start), QStringLiteral("\n")};
        if (line.text.endsWith(QLatin1Char('\r'))) {
            line.text.chop(1);
            line.eol = QStringLiteral("\r\n");
            // Any CR LF line makes added lines use CR LF too; a file of only LF lines keeps LF.
            out.newEol = line.eol;
        }
        out.lines.append(line);
        start = nl + 1;
    }
    return out;
}

// Returns the section name of a header line, or a null string when the line is no header.
QString sectionOf(const QString& line) {
    const QString t = line.trimmed();
    // Text after the first closing bracket is ignored, so [a] ; note names section a. An opening
    // bracket without a closing one makes an ordinary line.
    if (!t.startsWith(QLatin1Char('['))) return QString();
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0) return QString();
    return t.mid(1, close - 1).trimmed();
}

bool keyMatches(const QString& line, const QString& key, QString* value) {
    // Splits at the first =, so in k=a=b the value is a=b.
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return false;
    if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0) return false;
    if (value) *value = line.mid(eq + 1).trimmed();
    return true;
}

}  // namespace

QString readValue(const QByteArray& fileBytes, const QString& section, const QString& key) {
    const Lines file = split(fileBytes);
    bool inSection = false;
    for (const Line& l : file.lines) {
        const QString& line = l.text;
        const QString name = sectionOf(line);
        if (!name.isNull()) {
            // A section with several headers is searched under each of them, so a key under a
            // later repeat is still found.
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString value;
        if (inSection && keyMatches(line, key, &value)) return value;
    }
    return QString();
}

QHash<QString, QString> sectionValues(const QByteArray& fileBytes, const QString& section) {
    QHash<QString, QString> values;
    bool inSection = false;
    for (const Line& l : split(fileBytes).lines) {
        const QString& line = l.text;
        const QString name = sectionOf(line);
        if (!name.isNull()) {
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq < 0) continue;
        const QString key = line.left(eq).trimmed().toCaseFolded();
        // Lines without = are skipped, and for a repeated key only its first value is kept.
        if (!values.contains(key)) values.insert(key, line.mid(eq + 1).trimmed());
    }
    return values;
}

QByteArray withValue(const QByteArray& fileBytes, const QString& section, const QString& key,
                     const QString& value) {
    Lines file = split(fileBytes);
    const QString entry = key + QLatin1Char('=') + value;

    int sectionStart = -1;  // index of the header line
    int lastEntry = -1;     // last non-blank line of that section
    bool inSection = false;
    bool replaced = false;
    for (int i = 0; i < file.lines.size() && !replaced; ++i) {
        const QString& line = file.lines[i].text;
        const QString name = sectionOf(line);
        if (!name.isNull()) {
            // Only the first header of the section is searched or extended. A value added there is
            // also the first one that readValue finds.
            if (inSection) break;  // the section ended without the key
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection) sectionStart = lastEntry = i;
            continue;
        }
        if (!inSection) continue;
        if (keyMatches(line, key, nullptr)) {
            // The whole line is replaced, so any text after the old value is lost, while the line
            // keeps its line end.
            file.lines[i].text = entry;
            replaced = true;
        } else if (!line.trimmed().isEmpty()) {
            // Comment lines count here but blank lines do not, so an added entry goes before the
            // blank lines that separate sections.
            lastEntry = i;
        }
    }
    if (!replaced) {
        const QString& eol = file.newEol;
        if (sectionStart < 0) {
            if (!file.lines.isEmpty()) {
                // An unterminated last line gets a line end, and a blank line separates the new
                // section. Empty bytes with section s, key k and value v give [s] and then k=v,
                // each ending in LF.
                if (file.lines.last().eol.isEmpty()) file.lines.last().eol = eol;
                if (!file.lines.last().text.trimmed().isEmpty())
                    file.lines.append({QString(), eol});
            }
            file.lines.append({QLatin1Char('[') + section + QLatin1Char(']'), eol});
            file.lines.append({entry, eol});
        } else {
            Line& before = file.lines[lastEntry];
            if (before.eol.isEmpty()) before.eol = eol;
            file.lines.insert(lastEntry + 1, {entry, eol});
        }
    }

    QString text;
    for (const Line& l : file.lines) text += l.text + l.eol;
    QByteArray out = file.bom ? kBom : QByteArray();
    out += text.toUtf8();
    return out;
}

bool isStorableKey(const QString& key) {
    const QString t = key.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char('[')) || t.startsWith(QLatin1Char(';')))
        return false;
    return !key.contains(QLatin1Char('=')) && !key.contains(QLatin1Char('\n')) &&
           !key.contains(QLatin1Char('\r'));
}

QString storableValue(const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Each CR and each LF becomes its own space, so a CR LF break gives two spaces.
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

}  // namespace ini
