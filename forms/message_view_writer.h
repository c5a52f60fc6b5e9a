#pragma once
// Writes composed lines into one of the overlay's views. Lines queued while the GUI thread was
// busy go in together: one edit block per batch, one scroll per batch, character formats and drawn
// badges made once, still pictures decoded once and re-added to the document after a clear.
// GUI thread only; owned by the overlay, one per view.

#include "forms/line_composer.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QTextCharFormat>
#include <QTextCursor>

class LatencyLog;
class QRichTextEdit;

class MessageViewWriter {
public:
    // A view keeps at most this many lines; the next line clears it first.
    static constexpr int kMaxLines = 500;
    static constexpr int kLineHeight = 26;

    explicit MessageViewWriter(QRichTextEdit* view);

    void setFont(const QFont& font);
    // 0 dark (white text), anything else light (black text).
    void setSkin(int skin);
    QColor bodyColour() const { return m_skin == 0 ? Qt::white : Qt::black; }

    // Opens the edit block that the following lines share; end() closes it and scrolls to the end.
    void begin();
    void appendLine(const ComposedLine& line);
    void end();
    // One line outside the flow of room traffic (a link outage): it joins the open edit block, or
    // has one of its own.
    void appendSingleLine(const ComposedLine& line);

    // A storm: with `ahead` more lines known to follow the next one, the next line is cleared by
    // the 500-line rule before it could be painted. Then the caller need not compose it: it calls
    // passOver, which counts the line as written and leaves the view alone; the view's old
    // content stays on screen until the first line that is inserted clears it.
    bool nextIsCleared(int ahead) const {
        return (m_lines >= kMaxLines ? 0 : m_lines) + 1 + ahead > kMaxLines;
    }
    void passOver();

    // Font and skin for everything already in the view: every text run takes the view font, and
    // pure white text turns black for the light skin and black white for the dark one.
    void restyle();

    int lineCount() const { return m_lines; }
    // Every line ever written, across clears, passed over or not.
    int linesWritten() const { return m_written; }
    // Lines actually put into the view.
    int linesInserted() const { return m_inserted; }
    QRichTextEdit* view() const { return m_view; }

    // The fan badge: the level's picture with the name drawn in the middle in 12 px SimSun.
    static QImage DrawBadge(int level, const QString& name);
    // A viewer mark ("新", "首次"): white text on a coloured rounded box, the same on both skins,
    // `pixelHeight` high.
    static QImage DrawMark(const QString& text, int pixelHeight);

private:
    void clearView();
    void insertPicture(const QString& key, const QString& path, const QString& tipSource,
                       bool withTip);
    void insertBadge(const LinePiece& piece);
    void insertMark(const LinePiece& piece);
    // A picture drawn by the writer (badge, mark): added to the document once under `key`, then
    // inserted at its own size.
    void insertDrawn(const QString& key, const QImage& drawn,
                     QTextCharFormat::VerticalAlignment alignment);
    const QTextCharFormat& format(LinePiece::Colour colour) const;
    void rebuildFormats();

    QPointer<QRichTextEdit> m_view;
    LatencyLog* const m_latency;  // null unless a latency run asked for it
    QTextCursor m_cursor;
    bool m_inBatch = false;
    int m_lines = 0;
    int m_written = 0;
    int m_inserted = 0;
    // Lines were passed over: the view still shows what the next inserted line must clear.
    bool m_stale = false;
    int m_skin = 0;
    QFont m_font;
    QTextCharFormat m_formats[4];
    // Pictures decoded or drawn once and kept for the lines to come, at most kKeptPictures of
    // each kind (the document holds its own reference to those it shows).
    static constexpr int kKeptPictures = 128;
    QHash<QString, QImage> m_stills;    // by file
    QHash<QString, bool> m_inDocument;  // resources already added since the last clear
    QHash<QString, QImage> m_badges;    // by name and level
};
