#pragma once
// One line of the page as a plain record, and its HTML: the contract scripts and user style
// sheets rely on (docs/browser-source.md). Every text from the room goes through EscapeHtml, so a
// chat line is shown as text whatever it holds.
//
//   <div class="qx-line qx-chat" data-kind="chat" data-nick="NICK">
//     <img class="qx-icon" src="pic/..." alt="..."> <span class="qx-name">NICK</span> ...
//   </div>

#include <QByteArray>
#include <QString>
#include <QVector>

struct PagePiece {
    enum Kind { Text, Image };
    Kind kind = Text;
    QString text;  // Text: the run; Image: its alt text
    QString
        cls;  // qx-time, qx-name, qx-body, qx-accent, qx-muted; qx-icon, qx-badge, qx-emo, qx-gift
    QString src;    // Image: relative to the page's base
    int level = 0;  // a badge's level
    // An ANI emoticon served as a strip of `frames` frames side by side; 0 for a plain picture.
    int frames = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    int frameMs = 0;
};

struct PageLine {
    QString kind;  // chat, gift, entry or gap
    QString nick;  // who the line is about; empty for the program's own notes
    QVector<PagePiece> pieces;

    // The line's visible text: its text runs in order (what the element's text content reads).
    QString visibleText() const;
};

// &, <, >, " and ' as entities, line breaks as character references (an event's data is one
// line) and NUL as U+FFFD.
QString EscapeHtml(const QString& text);

// The most a line's HTML takes: a message made of thousands of emoticons still fits a page's
// queue many times over. Pieces past it are left out and the line ends in "…".
inline constexpr int kMaxLineHtml = 32 * 1024;
// data-nick holds at most this many characters of a nickname.
inline constexpr int kMaxNickChars = 256;

// The line's element on one line of UTF-8. A kind other than the four known ones is "chat".
QByteArray RenderLineHtml(const PageLine& line);
