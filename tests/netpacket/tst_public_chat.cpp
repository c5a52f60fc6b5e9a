// Reading a chat packet whose lists are out of step: message(i) never reads past a list's end.
// Deeply nested JSON in a message's sender or badge text counts as malformed text and leaves the
// other messages alone.

#include "netpacket/packet_public_chat.h"
#include "tests/support/nested_text.h"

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

    void deeplyNestedSenderAndBadge_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("arrays");
        for (int depth : nested::kDepths) {
            for (bool arrays : {false, true}) {
                const QByteArray name = QByteArray::number(depth) +
                                        (arrays ? " levels of arrays" : " levels of objects");
                QTest::newRow(name.constData()) << depth << arrays;
            }
        }
    }
    void deeplyNestedSenderAndBadge() {
        QFETCH(int, depth);
        QFETCH(bool, arrays);
        // Three messages; the middle one's key 7 (sender) and key 99 (badge) texts nest `depth`
        // levels deep, with readable fields beside the deep value.
        const std::string sender = nested::JsonObjectWithDeepMember(
            R"("nickname":"deep","server":"s","vip_chat_type":2)", depth, arrays);
        const std::string badge = nested::JsonObjectWithDeepMember(
            R"("badgeInfo":{"badgename":"fan","level":7})", depth, arrays);
        msgpack::sbuffer buffer;
        msgpack::packer<msgpack::sbuffer> packer(buffer);
        packer.pack_array(3);
        for (int m = 0; m < 3; ++m) {
            packer.pack_map(m == 1 ? 3 : 2);
            packer.pack_int(4).pack(std::string("line ") + std::to_string(m));
            const std::string plain =
                "{\"nickname\":\"n" + std::to_string(m) + "\",\"server\":\"x\"}";
            packer.pack_int(7).pack(m == 1 ? sender : plain);
            if (m == 1) packer.pack_int(99).pack(badge);
        }
        msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
        netpacket::PacketPublicChat chat;
        chat.Decode(handle.get());

        QCOMPARE(chat.messageCount(), 3);
        QCOMPARE(chat.message(0).nickname, std::string("n0[x]"));
        QCOMPARE(chat.message(2).nickname, std::string("n2[x]"));
        QCOMPARE(chat.message(2).content, std::string("line 2"));
        const netpacket::PublicChatMessage deep = chat.message(1);
        QCOMPARE(deep.content, std::string("line 1"));
        if (depth <= 64) {
            QCOMPARE(deep.nickname, std::string("deep[s]"));
            QCOMPARE(deep.vipChatType, 2);
            QCOMPARE(deep.badgeName, std::string("fan"));
            QCOMPARE(deep.badgeLevel, 7);
        } else {
            // Malformed sender text gives the bracketed empty name; a malformed badge, none.
            QCOMPARE(deep.nickname, std::string("[]"));
            QCOMPARE(deep.vipChatType, 0);
            QVERIFY(deep.badgeName.empty());
            QCOMPARE(deep.badgeLevel, 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestPublicChat)
#include "tst_public_chat.moc"
