/*
 * Converts text between UTF-8 and QString and shortens text to a limit counted in code points. It
 * also turns numeric key codes and a modifier mask into the names shown for hot keys. KeyName
 * handles the named keys, digits, letters, keypad keys and function keys itself, and sends the
 * punctuation codes to punctuationKey.
 */
#include "core/text_utils.h"

#include <QList>
#include <QStringDecoder>

QString Utf8ToWide(const std::string& utf8) {
    // Stateless decoding lets hasError report bad bytes anywhere in this one buffer. Input that is
    // not valid UTF-8 then gives an empty string, not a partial one.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString out = decoder.decode(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
    return decoder.hasError() ? QString() : out;
}

// A null pointer gives a null QString without building a string.
QString Utf8ToWide(const char* utf8) { return utf8 ? Utf8ToWide(std::string(utf8)) : QString(); }

std::string WideToUtf8(const QString& text) { return text.toStdString(); }

QString ElideText(const std::string& utf8Text, int maxChars) {
    const QString text = Utf8ToWide(utf8Text);
    // Counting UCS-4 code points means a character outside the BMP counts once, not as two UTF-16
    // units. A negative maxChars means no limit. For example, "abcdef" with 3 gives "abc...", and
    // the dots are added beyond the limit.
    const QList<uint> points = text.toUcs4();
    if (maxChars < 0 || points.size() <= maxChars) return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), maxChars) +
           QStringLiteral("...");
}

namespace {
// What the keyboard layout maps the punctuation keys to (a US layout, as the stored codes assume).
// Keypad minus and divide map to the same characters as their main-keyboard keys.
QString punctuationKey(int vk) {
    // Codes 109 and 189 both give "-", and 111 and 191 both give "/". Any code not listed gives an
    // empty string.
    switch (vk) {
        case 109:
            return QStringLiteral("-");
        case 111:
            return QStringLiteral("/");
        case 186:
            return QStringLiteral(";");
        case 187:
            return QStringLiteral("=");
        case 188:
            return QStringLiteral(",");
        case 189:
            return QStringLiteral("-");
        case 190:
            return QStringLiteral(".");
        case 191:
            return QStringLiteral("/");
        case 192:
            return QStringLiteral("`");
        case 219:
            return QStringLiteral("[");
        case 220:
            return QStringLiteral("\\");
        case 221:
            return QStringLiteral("]");
        case 222:
            return QStringLiteral("'");
        default:
            return QString();
    }
}
}  // namespace

QString KeyName(int vk) {
    switch (vk) {
        case 13:
            return QStringLiteral("Enter");
        case 27:
            return QStringLiteral("ESC");
        case 33:
            return QStringLiteral("PageUp");
        case 34:
            return QStringLiteral("PageDown");
        case 35:
            return QStringLiteral("End");
        case 36:
            return QStringLiteral("Home");
        case 37:
            return QStringLiteral("Left");
        case 38:
            return QStringLiteral("Up");
        case 39:
            return QStringLiteral("Right");
        case 40:
            return QStringLiteral("Down");
        case 45:
            return QStringLiteral("Insert");
        case 106:
            return QStringLiteral("Num *");
        case 107:
            return QStringLiteral("Num +");
        case 110:
            return QStringLiteral("Num Del");
        default:
            break;
    }
    // Digit and letter codes are their own ASCII characters, so 65 gives "A" and 48 gives "0".
    if ((vk >= 48 && vk <= 57) || (vk >= 65 && vk <= 90)) return QString(QChar(vk));
    // Keypad digits are offset by 96, so 99 gives "Num 3". Function keys are offset by 111, so 112
    // gives "F1" and 123 gives "F12".
    if (vk >= 96 && vk <= 105) return QStringLiteral("Num %1").arg(vk - 96);
    if (vk >= 112 && vk <= 123) return QStringLiteral("F%1").arg(vk - 111);
    return punctuationKey(vk);
}

QString HotKeyText(int modifiers, int virtualKey) {
    // Only when both values are zero is the fixed no-hot-key text returned. Modifiers of 0 with a
    // key give just the key's name.
    if (modifiers == 0 && virtualKey == 0) return QStringLiteral("无");
    static const char* const kPrefix[] = {"",     "Shift+",     "Ctrl+",     "Ctrl+Shift+",
                                          "Alt+", "Shift+Alt+", "Ctrl+Alt+", "Ctrl+Shift+Alt+"};
    // The mask indexes kPrefix, where 1 is Shift, 2 is Ctrl and 4 is Alt. For example, 3 with code
    // 65 gives "Ctrl+Shift+A". A mask outside 1 to 7 gets no prefix.
    const QString prefix =
        modifiers >= 1 && modifiers <= 7 ? QString::fromLatin1(kPrefix[modifiers]) : QString();
    return prefix + KeyName(virtualKey);
}
