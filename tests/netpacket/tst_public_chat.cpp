// Reading a chat packet whose lists are out of step: message(i) never reads past a list's end.

#include "netpacket/packet_public_chat.h"

#include <QtTest>

class TestPublicChat : public QObject {
    Q_OBJECT

private slots:
    void messagesOfShortLists() {
        // Message 0 has a name but no text; message 1 has text but no name or time.
        msgpack::sbuffer buffer;
        msgpack::packer<msgpack::sbuffer> packer(buffer);
        packer.pack_array(2);
        packer.pack_map(2);
        packer.pack_int(197).pack(std::string("Bob"));
        packer.pack_int(7).pack_map(1).pack_int(141).pack_int(12);
        packer.pack_map(1);
        packer.pack_int(4).pack(std::string("hi"));
        msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());

        netpacket::PacketPublicChat chat;
        chat.Decode(handle.get());
        QCOMPARE(chat.messageCount(), 1);
        QCOMPARE(chat.clientTypes.size(), std::size_t(2));

        const netpacket::PublicChatMessage first = chat.message(0);
        QCOMPARE(first.content, std::string("hi"));
        QCOMPARE(first.nickname, std::string("Bob"));  // read in parallel, as the lists stand
        QCOMPARE(first.wealthLevel, 12);
        QVERIFY(first.timeText.empty());

        for (int i : {1, 2, 100, -1}) {
            const netpacket::PublicChatMessage m = chat.message(i);
            QVERIFY(m.content.empty());
            QVERIFY(m.nickname.empty());
            QCOMPARE(m.vipChatType, 0);
            QVERIFY(m.timeText.empty());
        }
        QCOMPARE(chat.message(1).wealthLevel, 0);
    }
};

QTEST_GUILESS_MAIN(TestPublicChat)
#include "tst_public_chat.moc"
