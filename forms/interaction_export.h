#pragma once
// The interaction window's results as text: the CSV file of the count and the song queue, and
// the short result "复制结果" puts on the clipboard. Free of widgets.

#include "core/csv_field.h"
#include "forms/interaction_keywords.h"
#include "forms/song_queue.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The rows highest count first; equal counts keep their order (first arrival).
QList<InterationItemData> RowsByCount(QList<InterationItemData> rows);

// The whole file: a UTF-8 byte-order mark (so spreadsheets read the Chinese right), the count
// ("类型,关键词,数量") highest first, an empty line, then the queue ("歌名,点歌人数,首点,状态")
// in its order; CRLF line ends.
QByteArray InteractionCsv(const QList<InterationItemData>& countRows,
                          const QList<SongRequest>& queueRows);

// "1：57票  2：43票": every row highest first, vote rows by their digit.
QString ShortResult(const QList<InterationItemData>& countRows);
