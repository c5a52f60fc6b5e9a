#include "forms/gift_pane.h"

#include "core/assistant_logic.h"
#include "feed/gui_thread.h"
#include "forms/display_filters.h"
#include "forms/line_composer.h"
#include "netpacket/packet_gift.h"
#include "richview/rich_text_edit.h"
#include "web/network_proxy.h"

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

namespace {

bool IsGift(int kind) { return kind == netpacket::kRecreationGift || kind == netpacket::kGameGift; }

}  // namespace

void GiftPane::onRoomQueued(const RoomArrival& arrival) {
    if (!IsGift(arrival.packet->GetType())) return;
    if (shown(*static_cast<const netpacket::packetGift*>(arrival.packet))) ++m_ahead;
}

void GiftPane::onRoomPacket(const RoomArrival& arrival) {
    QX_ASSERT_GUI_THREAD();
    if (!IsGift(arrival.packet->GetType())) return;
    if (!m_batchOpen) {
        m_batchOpen = true;
        m_writer.begin();
    }
    showView();
    append(*static_cast<const netpacket::packetGift*>(arrival.packet));
}

void GiftPane::showView() {
    if (m_shown) return;
    m_shown = true;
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

bool GiftPane::shown(const netpacket::packetGift& packet) const {
    AssistantLogic* logic = AssistantLogic::Instance();
    int roomId = 0;
    int channelId = 0;
    logic->GetRoom(&roomId, &channelId);
    const GiftRecord gift = NetworkProxy::Instance()->FindGift(packet.saleId);
    return DecideGift(m_filters, packet.subCid, packet.toId, channelId, logic->GetUid(), packet.num,
                      gift.price, gift.goldIngotBag)
        .shown;
}

void GiftPane::append(const netpacket::packetGift& packet) {
    if (!shown(packet)) return;
    // A gift line that the ones queued behind it would clear before it is painted.
    if (m_ahead > 0) --m_ahead;
    if (m_writer.nextIsCleared(m_ahead)) {
        m_writer.passOver();
        return;
    }
    const GiftRecord gift = NetworkProxy::Instance()->FindGift(packet.saleId);
    GiftLineData g;
    g.fromNick = packet.fromNick;
    g.giftName = gift.name;
    g.saleId = gift.saleId;
    g.num = packet.num;
    m_writer.appendLine(ComposeGiftLine(g));
}
