#pragma once
// The interaction window's results as text: the CSV file of the count and the song queue, and
// the short result "复制结果" puts on the clipboard. Free of widgets.

#include "forms/interaction_keywords.h"
#include "forms/song_queue.h"

#include <QByteArray>
#include <QList>
#include <QString>

// One CSV field: quoted when it holds a comma, a quote, a line break or outer spaces, quotes
// doubled. Chat text is outside input: a field that a spreadsheet would run as a formula (it
// starts with =, +, -, @, a tab or a carriage return) gets a leading apostrophe, so the cell shows
// the text instead of computing it.
QString CsvField(const QString& text);

// The rows highest count first; equal counts keep their order (first arrival).
QList<InterationItemData> RowsByCount(QList<InterationItemData> rows);

// The whole file: a UTF-8 byte-order mark (so spreadsheets read the Chinese right), the count
// ("类型,关键词,数量") highest first, an empty line, then the queue ("歌名,点歌人数,首点,状态")
// in its order; CRLF line ends.
QByteArray InteractionCsv(const QList<InterationItemData>& countRows,
                          const QList<SongRequest>& queueRows);

// "1：57票  2：43票": every row highest first, vote rows by their digit.
QString ShortResult(const QList<InterationItemData>& countRows);
