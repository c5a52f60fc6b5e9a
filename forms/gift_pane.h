#pragma once
// The gift pane's writer: a subscriber of the room feed that writes every gift the overlay's
// display filters let through into the gift view, and turns the pane from its placeholder to the
// view at the first one. The pane sits in the overlay or, split off, in the gift window; either
// way gifts reach it through this one path. Owned by the overlay; GUI thread only.

#include "feed/room_feed.h"
#include "forms/message_view_writer.h"

struct DisplayFilters;
class QRichTextEdit;
class QStackedWidget;

class GiftPane : public RoomFeedSubscriber {
public:
    // `filters` are read at every gift and must outlive the pane; `feed` may be null (nothing
    // arrives), `stack` too.
    GiftPane(RoomFeed* feed, QRichTextEdit* view, QStackedWidget* stack,
             const DisplayFilters& filters);
    ~GiftPane() override;
    GiftPane(const GiftPane&) = delete;
    GiftPane& operator=(const GiftPane&) = delete;

    /// GUI thread.
    void onRoomBatchBegin() override;
    /// GUI thread: counts the gift lines still to come.
    void onRoomQueued(const RoomEvent& event) override;
    /// GUI thread: gifts only; the batch's gifts share one edit block.
    void onRoomEvent(const RoomEventPtr& event) override;
    /// GUI thread.
    void onRoomBatchEnd() override;

    /// GUI thread: a line of the program's own (a link outage), shown like a gift line.
    void appendNotice(const ComposedLine& line);

    MessageViewWriter& writer() { return m_writer; }
    int linesWritten() const { return m_writer.linesWritten(); }

private:
    bool shown(const GiftEvent& gift) const;
    void append(const GiftEvent& gift);
    void showView();

    RoomFeed* const m_feed;
    MessageViewWriter m_writer;
    QStackedWidget* const m_stack;
    const DisplayFilters& m_filters;
    bool m_shown = false;      // the view has replaced the placeholder
    bool m_batchOpen = false;  // the writer's edit block is open for the running batch
    int m_ahead = 0;           // gift lines queued in the feed and not yet written
};
