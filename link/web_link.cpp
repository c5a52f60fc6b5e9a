/*
 * Runs the room protocol on top of TcpLinkBase. Once the TCP connection is up, it reports
 * kLinkConnected and asks for a key; the key reply keys both ciphers and sends the join request,
 * and the join reply reports joined or refused. Each outgoing body is msgpack, framed behind a
 * HeadFrame and compressed from kCompressFrom bytes up. Each incoming message is split into head
 * and body, and frames found in the frame table are decoded into packets for the callback. While
 * connected, a heartbeat goes out every kHeartbeatTicks timer ticks.
 */
#include "link/web_link.h"

#include "core/deploy_config.h"
#include "link/compress_buffer.h"
#include "link/frame.h"
#include "link/msgpack_body.h"
#include "link/room_frames.h"
#include "log/console_trace.h"

#include <cstdio>

namespace talk {
namespace net {

namespace {
using namespace frame;
constexpr int kWebqxType = 600;
}  // namespace

WebLink::WebLink(ILinkCallback* callback, bool startThread) : TcpLinkBase(callback) {
    if (startThread) StartThread();
}

// Stopping here, before WebLink's members go, keeps the thread from calling these overrides on a
// partly destroyed object.
WebLink::~WebLink() { StopThread(); }

void WebLink::ConnectTo(const char* host, int port) {
    // A null host is queued as an empty string rather than refused.
    Connect(new ConnectParam(host ? host : "", port));
}

void WebLink::HandleConnectCommand(const Command& command) {
    const ConnectParam* param = command.param.get();
    if (!param) return;
    // connect always returns 0; success or failure arrives later through poll and OnConnect.
    client()->connect(param->host.c_str(), param->port);
    ConsoleTrace("[WebLink] HandleConnectCommand %s:%d", param->host.c_str(), param->port);
}

bool WebLink::IsConnected() const { return linkState() == CTcpClient::kConnected; }

void WebLink::Close() { Disconnect(); }

void WebLink::report(int status) {
    if (m_callback) m_callback->OnConnectChange(status);
}

void WebLink::OnConnect(bool ok) {
    ConsoleTrace("[WebLink] OnConnect: %d, error code: %d %d", ok ? 1 : 0, client()->lastOsError(),
                 client()->errorKind());
    // Set on success and on failure. OnDisconnect reads it to tell kLinkLost from kLinkClosed, and
    // Reset clears it, so a Disconnect command is reported as kLinkClosed while a peer close is
    // reported as kLinkLost.
    m_needRejoin = true;
    if (!ok) {
        report(kLinkConnectFailed);
        return;
    }
    report(kLinkConnected);
    // The empty key request is the first message, and it goes out unenciphered because connect()
    // cleared both keys.
    SendMap(kSidLogin, kCidKey, VariantMap());
}

void WebLink::OnDisconnect(int reason) {
    const bool rejoin = m_needRejoin;
    ConsoleTrace("[WebLink] disconnect, reason %d, need rejoin: %d, error code: %d %d", reason,
                 rejoin ? 1 : 0, client()->lastOsError(), client()->errorKind());
    report(reason == 0 && rejoin ? kLinkLost : kLinkClosed);
}

void WebLink::OnTimer() {
    // m_ticks counts every tick, connected or not, and Reset clears it, so after a Disconnect
    // command the next heartbeat comes a full kHeartbeatTicks ticks later.
    const std::uint32_t ticks = ++m_ticks;
    if (ticks % kHeartbeatTicks == 0 && IsConnected()) {
        SendMap(kSidLogin, kCidHeartbeat, VariantMap());
    }
}

void WebLink::SendMap(int sid, int cid, const VariantMap& body) {
    if (!IsConnected()) return;
    SendBody(sid, cid, PackVariantMap(body));
}

void WebLink::SendUids(int sid, int cid, const std::vector<int>& uids) {
    if (!IsConnected()) return;
    BodyWriter writer;
    writer.packer().pack_map(1);
    writer.str("uids");
    writer.packer().pack_array(static_cast<std::uint32_t>(uids.size()));
    for (int uid : uids) writer.packer().pack_int32(uid);
    SendBody(sid, cid, writer.take());
}

void WebLink::SendUid(int sid, int cid, int uid) { SendMap(sid, cid, {{"uid", uid}}); }

void WebLink::RequestUserCount() {
    if (!IsConnected()) return;
    SendBody(kSidLogin, kCidUserCount, std::string());
}

void WebLink::RequestFollowInfo(int uid) { SendMap(kSidFollow, kCidFollowInfo, {{"uid", uid}}); }

void WebLink::SendBody(int sid, int cid, const std::string& packedBody) {
    CTcpClient* tcp = client();
    if (!tcp || !IsConnected()) return;
    HeadFrame head(static_cast<std::uint16_t>(sid), static_cast<std::uint16_t>(cid));
    try {
        sox::FrameBuffer frame;
        // A body shorter than kCompressFrom is sent as it is. A larger one is compressed and its
        // head flagged, and a failed compression drops the message with only a trace.
        if (packedBody.size() < kCompressFrom) {
            AssembleFrame(head, Rawmable(packedBody.data(), packedBody.size()), frame);
        } else {
            CompressBuffer compressed;
            if (!compressed.compress(packedBody.data(), packedBody.size())) {
                ConsoleTrace("[WebLink] Compress Data Fail");
                return;
            }
            head.setCompressed();
            AssembleFrame(head, Rawmable(compressed.compressedData(), compressed.totalLength()),
                          frame);
        }
        // Only queues the frame; the link thread writes it on its next process() call.
        tcp->send(frame.data(), frame.size());
    } catch (const CPacketError& error) {
        ConsoleTrace("[WebLink] send sid %d cid %d failed: %s", sid, cid, error.what());
    }
}

void WebLink::OnRecv(const char* data, int length) {
    if (length < 0) return;
    HeadFrame head;
    try {
        head.unmarshal(Unpack(data, static_cast<std::size_t>(length)));
    } catch (const CPacketError&) {
        return;  // too short for a head: nothing to name it by
    }
    // Frames of pairs outside the frame table are dropped unread.
    const FrameRow* row = FindFrame(head.sid, head.cid);
    if (!row) return;

    PacketList packets;
    try {
        // Bodies are taken as uncompressed; the flags are not looked at.
        const std::size_t bodySize = static_cast<std::size_t>(length) - HeadFrame::kSize;
        msgpack::object_handle handle = UnpackBody(data + HeadFrame::kSize, bodySize);
        const msgpack::object& body = handle.get();
        // Key and join replies are handled here and not turned into packets, so they never reach
        // the callback.
        if (head.sid == kSidLogin && head.cid == kCidKey) {
            handleKeyReply(body);
        } else if (head.sid == kSidLogin && head.cid == kCidJoinLink) {
            handleJoinReply(body);
        } else if (row->decode) {
            row->decode(body, packets);
        }
    } catch (...) {
        std::printf("recv tcp packet sid %d cid %d\n", head.sid, head.cid);
        std::fflush(stdout);
        return;
    }
    for (auto& packet : packets) {
        // Each raw pointer passes to the callback, which owns it from then on; with no callback,
        // the packet is deleted here.
        netpacket::PacketBase* raw = packet.release();
        if (m_callback) {
            m_callback->OnPacket(head.sid, head.cid, raw);
        } else {
            delete raw;
        }
    }
}

void WebLink::handleKeyReply(const msgpack::object& body) {
    const VariantMap reply = ToVariantMap(body);
    const auto found = reply.find(Variant("key"));
    const std::string text = found != reply.end() ? found->second.toString() : std::string();
    // A missing key, a key value that is an integer (its text is empty) or an empty string all
    // report kLinkNoKey, and no join is sent.
    if (text.empty()) {
        report(kLinkNoKey);
        return;
    }
    // The link key is the text with every byte lowered by one (0x00 wraps to 0xFF); a zero byte
    // inside the text is part of the key.
    std::string key = text;
    // Example: the text "bc" gives the key "ab".
    for (char& c : key) c = static_cast<char>(static_cast<unsigned char>(c) - 1);
    // Both ciphers are keyed before the join request, so the join and all later traffic, in both
    // directions, are enciphered.
    client()->setKeys(key.data(), key.size());
    SendMap(kSidLogin, kCidJoinLink,
            {{"device_token", Deploy().device_token}, {"webqxType", kWebqxType}});
}

void WebLink::handleJoinReply(const msgpack::object& body) {
    const VariantMap reply = ToVariantMap(body);
    const auto found = reply.find(Variant("result"));
    // A missing result counts as 0 and so as joined; a result sent as a string also reads as 0.
    const int result = found != reply.end() ? found->second.toInt() : 0;
    ConsoleTrace("[WebLink] Join Link Res %d", result);
    report(result == 0 ? kLinkJoined : kLinkJoinRefused);
}

}  // namespace net
}  // namespace talk
