#include "core/ini_text.h"

#include <QList>
#include <QStringList>

namespace ini {
namespace {

const QByteArray kBom("\xEF\xBB\xBF");

struct Lines {
    bool bom = false;
    bool crlf = false;
    QStringList lines;
};

Lines split(const QByteArray& bytes) {
    Lines out;
    QByteArray body = bytes;
    if (body.startsWith(kBom)) {
        out.bom = true;
        body.remove(0, kBom.size());
    }
    out.crlf = body.contains("\r\n");
    if (body.isEmpty()) return out;
    out.lines = QString::fromUtf8(body).split(QLatin1Char('\n'));
    if (out.lines.last().isEmpty()) out.lines.removeLast();  // the final line end
    for (QString& l : out.lines) {
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    }
    return out;
}

// Returns the section name of a header line, or a null string when the line is no header.
QString sectionOf(const QString& line) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) return QString();
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0) return QString();
    return t.mid(1, close - 1).trimmed();
}

bool keyMatches(const QString& line, const QString& key, QString* value) {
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
    for (const QString& line : file.lines) {
        const QString name = sectionOf(line);
        if (!name.isNull()) {
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString value;
        if (inSection && keyMatches(line, key, &value)) return value;
    }
    return QString();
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
        const QString& line = file.lines[i];
        const QString name = sectionOf(line);
        if (!name.isNull()) {
            if (inSection) break;  // the section ended without the key
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection) sectionStart = lastEntry = i;
            continue;
        }
        if (!inSection) continue;
        if (keyMatches(line, key, nullptr)) {
            file.lines[i] = entry;
            replaced = true;
        } else if (!line.trimmed().isEmpty()) {
            lastEntry = i;
        }
    }
    if (!replaced) {
        if (sectionStart < 0) {
            if (!file.lines.isEmpty() && !file.lines.last().trimmed().isEmpty())
                file.lines.append(QString());
            file.lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            file.lines.append(entry);
        } else {
            file.lines.insert(lastEntry + 1, entry);
        }
    }

    const QString eol = file.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QByteArray out = file.bom ? kBom : QByteArray();
    out += (file.lines.join(eol) + eol).toUtf8();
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
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

}  // namespace ini
