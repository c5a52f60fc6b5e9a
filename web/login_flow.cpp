#include "web/login_flow.h"

#include "core/assistant_logic.h"
#include "core/paths.h"
#include "feed/gui_thread.h"
#include "feed/packet_routes.h"
#include "link/frame_ids.h"
#include "netpacket/packet_replies.h"
#include "web/image_ops.h"
#include "web/network_proxy.h"
#include "web/web_replies.h"

#include <QImage>

LoginFlow::LoginFlow(NetworkProxy* proxy, QObject* parent) : QObject(parent), m_proxy(proxy) {
    m_timeout.setInterval(kLookupTimeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        m_timeout.stop();
        finish();
        emit timedOut();
    });
}

LoginFlow::~LoginFlow() {
    // Worker and link threads may be inside a slot right now: wait for them, then hear no more.
    disconnect_all();
    if (m_feed) m_feed->Unsubscribe(this);
}

void LoginFlow::ListenToServices() {
    AssistantLogic* logic = AssistantLogic::Instance();
    logic->sigDownloadResult.connect(this, &LoginFlow::_onDownloadResult);
    logic->sigLoginStatus.connect(this, &LoginFlow::_onLoginStatus);
    m_proxy->sigLinkStatus.connect(this, &LoginFlow::_onLinkStatus);
}

void LoginFlow::ListenToFeed(RoomFeed* feed) {
    if (m_feed) m_feed->Unsubscribe(this);
    m_feed = feed;
    if (m_feed) m_feed->Subscribe(this);
}

void LoginFlow::onRoomPacket(const RoomArrival& arrival) {
    if (RouteOf(arrival.packet->GetType()) == PacketRoute::Login) OnPacket(arrival.packet);
}

bool LoginFlow::Start(const QString& typedText) {
    m_proxy->ConnectChatServer();
    if (typedText.isEmpty()) return false;
    const int number = LenientNumber(typedText.toStdString());
    if (number == 0) return false;
    m_typed = number;
    RunLookup();
    AssistantLogic::Instance()->ReportEvent("clk_game_23_1", typedText.toStdString(), "");
    return true;
}

void LoginFlow::RunLookup() {
    const int number = m_typed;
    if (number == 0) return;
    m_active = true;
    m_liveAsked = true;
    m_proxy->SetKeepLinkUp(true);
    emit lookupStarted(number);
    m_timeout.start();
    m_proxy->LookupUser(number);
}

void LoginFlow::_onDownloadResult(std::string url, int result) {
    const int number = m_typed;
    if (number == 0 || url != m_proxy->UserLookupUrl(number)) return;
    PostToGui(this, [this, result] { OnLookupFinished(result); });
}

void LoginFlow::_onLinkStatus(int code) {
    PostToGui(this, [this, code] { OnLinkStatus(code); });
}

void LoginFlow::_onLoginStatus(int status) { OnLoginStatus(status); }

void LoginFlow::OnLookupFinished(int result) {
    emit lookupAnswered(result);
    if (result == 0) {
        m_timeout.stop();
        if (AssistantLogic::Instance()->GetUid() == 0) {
            finish();
            emit notAnAccount();
        }
    } else if (result == 6) {
        m_timeout.stop();
        finish();
        emit lookupFailed(result);
    }
    // Any other failure ends in the time-out.
}

void LoginFlow::OnLinkStatus(int code) {
    // A lookup whose chat requests were lost with a broken link is repeated once the server has
    // accepted the join again. Waiting for the join (not the bare connection) keeps the requests
    // from racing the key exchange.
    if (code == kLinkJoined && m_active && m_typed != 0) RunLookup();
}

bool LoginFlow::OnPacket(const netpacket::PacketBase* packet) {
    if (!packet) return false;
    AssistantLogic* logic = AssistantLogic::Instance();
    switch (packet->GetType()) {
        case netpacket::kUserInfoRsp: {
            const auto* info = static_cast<const netpacket::PacketUserInfoRsp*>(packet);
            // Only the answer about the account our own lookup found goes on: a late answer to
            // an earlier lookup, or a stray frame, would otherwise replace the host (and fetch
            // a portrait and ask for a room) in the middle of a session.
            if (!m_active || info->uid == 0 || info->uid != logic->GetUid()) return true;
            HostInfo host;
            host.uid = info->uid;
            host.gender = info->gender;
            host.nickname = info->nickname;
            host.ptype = info->ptype;
            host.purl = info->purl;
            host.cuteid = info->cuteid;
            host.sign = info->sign;
            if (m_fetchPortrait) {
                const QString round = CachedImagePath(info->cuteid);
                const QString raw = round.left(round.size() - 4);  // without ".png"
                if (m_proxy->DownloadToFile(info->purl, raw)) CircularPortrait(QImage(raw), round);
            }
            m_proxy->SendUids(frame::kSidLogin, frame::kCidLiveState, {info->uid});
            if (m_proxy->Room()) m_proxy->Room()->RequestUserCount();
            logic->SetHostInfo(host);
            emit userInfoReceived();
            return true;
        }
        case netpacket::kLiveInfo: {
            const auto* live = static_cast<const netpacket::PacketLiveInfo*>(packet);
            // A live state nobody asked for (a stray or malformed frame in a running session)
            // would otherwise end the session's wish for a room, and the next dropped link
            // would never be connected again.
            if (!m_liveAsked) return true;
            m_liveAsked = false;
            if (live->isAlive != 0) {
                if (m_proxy->Room()) m_proxy->Room()->JoinRoom(live->roomId, live->channelId);
                logic->SetRoom(live->roomId, live->channelId);
                m_joined = false;
            } else {
                finish();
                emit notLive();
                logic->sigLoginStatus(kLoginStatusNotLive);
            }
            return true;
        }
        case netpacket::kJoinChannelRsp: {
            const auto* join = static_cast<const netpacket::PacketJoinChannelRsp*>(packet);
            if (m_joined) return true;  // a second answer to the same join
            if (join->needPassword != 0) {
                finish();
                emit roomLocked();
                return true;
            }
            m_joined = true;
            emit joinAccepted();
            logic->sigLoginStatus(kLoginStatusLoggedIn);
            m_proxy->RequestFollowInfo(logic->GetUid());
            return true;
        }
        default:
            return false;
    }
}

void LoginFlow::OnLoginStatus(int status) {
    if (status != kLoginStatusLoggedOut) return;
    m_joined = false;
    finish();
}

void LoginFlow::finish() {
    m_active = false;
    m_liveAsked = false;
    m_proxy->SetKeepLinkUp(false);
}
