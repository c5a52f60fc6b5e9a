#pragma once
// A typical chat line as the overlay builds it: two icons, a coloured name, a text run and two
// emoticons, each picture followed by a space.

#include "richview/rich_text_edit.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTextCharFormat>

struct ChatLineParts {
    QString clientIcon;
    QString wealthIcon;
    QTextCharFormat nameFormat;
    QTextCharFormat textFormat;
};

inline ChatLineParts MakeChatLineParts(const QString& dir) {
    ChatLineParts parts;
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(QColor(0x4CAF50));
    parts.clientIcon = QDir(dir).filePath(QStringLiteral("android.png"));
    icon.save(parts.clientIcon);
    QImage wealth(32, 16, QImage::Format_ARGB32);
    wealth.fill(QColor(0xFFB300));
    parts.wealthIcon = QDir(dir).filePath(QStringLiteral("wealth12.png"));
    wealth.save(parts.wealthIcon);
    parts.nameFormat.setForeground(QColor(0x539dd2));
    parts.textFormat.setForeground(Qt::white);
    return parts;
}

inline QString Emoticon(int n) { return QStringLiteral(":/emotions/sys/%1.gif").arg(n % 98 + 1); }

// Appends one line at the end through the given cursor (the caller decides about edit blocks).
inline void AppendChatLine(QRichTextCursor& cursor, const ChatLineParts& parts, int n,
                           bool firstLine, int emoticons = 2) {
    const QString space = QStringLiteral(" ");
    if (!firstLine) cursor.insertText(QStringLiteral("\n"), parts.textFormat);
    cursor.insertImage(parts.clientIcon, parts.clientIcon);
    cursor.insertText(space, parts.textFormat);
    cursor.insertImage(parts.wealthIcon, parts.wealthIcon);
    cursor.insertText(space, parts.textFormat);
    cursor.insertText(QStringLiteral("观众%1：").arg(n % 1000), parts.nameFormat);
    cursor.insertText(QStringLiteral("主播今天唱得真好听，再来一首吧"), parts.textFormat);
    for (int k = 0; k < emoticons; ++k) {
        const QString file = Emoticon(n * 7 + k * 13);
        cursor.insertImage(QStringLiteral("d:") + file, file);
        cursor.insertText(space, parts.textFormat);
    }
}
