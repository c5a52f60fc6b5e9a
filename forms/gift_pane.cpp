/*
 * Passes gift events from the room feed into a rich view through a line writer. One writer batch
 * is opened per feed batch that holds gifts, and the stack switches to the gift view on the first
 * line. Queued shown gifts are counted ahead, so a line that would be cleared before painting is
 * passed over. It subscribes on construction and unsubscribes on destruction.
 */
#include "forms/gift_pane.h"

#include "feed/gui_thread.h"
#include "forms/display_filters.h"
#include "forms/line_composer.h"
#include "richview/rich_text_edit.h"

#include <QStackedWidget>

GiftPane::GiftPane(RoomFeed* feed, QRichTextEdit* view, QStackedWidget* stack,
                   const DisplayFilters& filters)
    : m_feed(feed), m_writer(view), m_stack(stack), m_filters(filters) {
    if (m_feed) m_feed->Subscribe(this);
}

GiftPane::~GiftPane() {
    if (m_feed) m_feed->Unsubscribe(this);
}

void GiftPane::onRoomBatchBegin() { m_batchOpen = false; }

void GiftPane::onRoomQueued(const RoomEvent& event) {
    const GiftEvent* gift = event.as<GiftEvent>();
    // Only gifts that will be shown are counted, by the same test append uses, so the count and
    // the decrements match.
    if (gift && shown(*gift)) ++m_ahead;
}

void GiftPane::onRoomEvent(const RoomEventPtr& event) {
    QX_ASSERT_GUI_THREAD();
    const GiftEvent* gift = event->as<GiftEvent>();
    if (!gift) return;
    // The writer's batch opens on the first gift, so a feed batch with no gifts never touches the
    // writer.
    if (!m_batchOpen) {
        m_batchOpen = true;
        m_writer.begin();
    }
    showView();
    append(*gift);
}

void GiftPane::showView() {
    if (m_shown) return;
    m_shown = true;
    // The stack switches to index 1 only once, guarded by m_shown.
    if (m_stack) m_stack->setCurrentIndex(1);
}

void GiftPane::appendNotice(const ComposedLine& line) {
    showView();
    m_writer.appendSingleLine(line);
}

void GiftPane::onRoomBatchEnd() {
    if (!m_batchOpen) return;
    m_batchOpen = false;
    m_writer.end();
}

bool GiftPane::shown(const GiftEvent& gift) const { return DecideGift(m_filters, gift).shown; }

void GiftPane::append(const GiftEvent& gift) {
    if (!shown(gift)) return;
    // A gift line that the ones queued behind it would clear before it is painted.
    if (m_ahead > 0) --m_ahead;
    // With m_ahead shown gifts still queued behind it, the writer tells whether this line would be
    // cleared before painting; if so, it is only passed over.
    if (m_writer.nextIsCleared(m_ahead)) {
        m_writer.passOver();
        return;
    }
    GiftLineData g;
    g.fromNick = gift.fromNick;
    g.giftName = gift.giftName;
    // A gift outside the catalogue carries sale id 0.
    g.saleId = gift.inCatalogue ? gift.saleId : 0;
    g.num = gift.num;
    m_writer.appendLine(ComposeGiftLine(g));
}
