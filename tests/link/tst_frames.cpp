// Frames byte for byte, the reader's errors, the compressed body, the block buffer's limit and
// the request bodies' key order.

#include "link/compress_buffer.h"
#include "link/frame.h"
#include "link/msgpack_body.h"
#include "link/pack.h"
#include "link/variant.h"
#include "tests/support/nested_text.h"

#include <QtTest>

#include <cstring>
#include <string>

namespace {

// The size is passed explicitly so embedded zero bytes survive into the QByteArray.
QByteArray bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

}  // namespace

class TestFrames : public QObject {
    Q_OBJECT

private slots:
    // The expected hex shows the layout: a 4-byte little-endian length 0x0f = 15 that counts
    // itself (4 + 8-byte head + 3-byte body), then sid 00 18, cid 02 00, four zero flag bytes and
    // the body.
    void exampleFrame() {
        // sid 0x1800, cid 2, no flags, a 3-byte body.
        const std::string message = talk::BuildMessage(0x1800, 2, std::string("\x81\xA1x", 3));
        QCOMPARE(bytes(message).toHex(' '),
                 QByteArray("0f 00 00 00 00 18 02 00 00 00 00 00 81 a1 78"));

        // AssembleFrame produces the same bytes without the 4-byte length, hence the comparison
        // with substr(4).
        const std::string frame = talk::AssembleFrame(talk::HeadFrame(0x1800, 2), "\x81\xA1x", 3);
        QCOMPARE(bytes(frame), bytes(message.substr(4)));

        talk::HeadFrame head;
        QVERIFY(talk::ReadHead(frame.data(), frame.size(), head));
        QCOMPARE(head.sid, std::uint16_t(0x1800));
        QCOMPARE(head.cid, std::uint16_t(2));
        QCOMPARE(head.flags, std::uint32_t(0));
    }

    // Each row gives the input length, the expected error and the bytes left. With 7 bytes sid and
    // cid take 4 and the 4-byte flags find 3; with 3 the sid takes 2 and the cid finds 1; with 1
    // the sid itself fails.
    void headFromShortInput_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("left");
        QTest::newRow("7 bytes fail on the flags") << 7 << "pop_uint32: not enough data" << 3;
        QTest::newRow("3 bytes fail on the cid") << 3 << "pop_uint16: not enough data" << 1;
        QTest::newRow("1 byte fails on the sid") << 1 << "pop_uint16: not enough data" << 1;
    }
    void headFromShortInput() {
        QFETCH(int, length);
        QFETCH(QString, message);
        QFETCH(int, left);
        const char data[8] = {0x00, 0x18, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00};
        talk::Unpack reader(data, std::size_t(length));
        talk::HeadFrame head;
        try {
            head.unmarshal(reader);
            QFAIL("no error");
        } catch (const talk::CPacketError& error) {
            QCOMPARE(QString::fromLatin1(error.what()), message);
        }
        // The failed read consumed nothing.
        QCOMPARE(int(reader.size()), left);
    }

    // Offset 3 writes three zero bytes first; the values then follow little-endian: 0x0102 as 02
    // 01 and 0x03040506 as 06 05 04 03, 9 bytes in all.
    void packOffsetZeroFillsAndAppends() {
        sox::FrameBuffer buffer;
        talk::Pack pack(buffer, 3);
        pack.push_uint16(0x0102).push_uint32(0x03040506);
        QCOMPARE(QByteArray(buffer.data(), qsizetype(buffer.size())).toHex(' '),
                 QByteArray("00 00 00 02 01 06 05 04 03"));
    }

    // 5000 bytes of 'a' with every seventh byte changed: compressible, yet not a single repeated
    // byte.
    void compressedBody() {
        std::string body(5000, 'a');
        for (std::size_t i = 0; i < body.size(); i += 7) body[i] = char('a' + i % 26);
        talk::CompressBuffer compressed;
        QVERIFY(compressed.compress(body.data(), body.size()));
        // size() is the 4-byte length prefix; 88 13 00 00 is 0x1388 = 5000 little-endian, the
        // uncompressed length, and the zlib stream follows it.
        QCOMPARE(compressed.size(), std::size_t(4));
        QVERIFY(compressed.totalLength() > 4 && compressed.totalLength() < body.size());
        const auto* p = reinterpret_cast<const unsigned char*>(compressed.compressedData());
        QCOMPARE(QByteArray(compressed.compressedData(), 4).toHex(' '), QByteArray("88 13 00 00"));
        QCOMPARE(int(p[4]), 0x78);  // zlib header

        std::string back;
        QVERIFY(talk::DecompressBody(compressed.compressedData(), compressed.totalLength(), back,
                                     1 << 20));
        QCOMPARE(back, body);
        // A limit of 4999, one byte below the 5000-byte body, makes decompression fail.
        QVERIFY(!talk::DecompressBody(compressed.compressedData(), compressed.totalLength(), back,
                                      4999));

        // A message built with the client's threshold carries the flag and the prefix.
        const std::string message = talk::BuildMessage(0x1800, 23, body, 1024);
        // Bytes 0-3 are the length and 4-11 the head, so the compressed body's 4-byte prefix
        // starts at offset 12.
        talk::HeadFrame head;
        QVERIFY(talk::ReadHead(message.data() + 4, message.size() - 4, head));
        QVERIFY(head.isCompressed());
        QCOMPARE(head.flags, std::uint32_t(0x20000));
        QCOMPARE(bytes(message.substr(12, 4)).toHex(' '), QByteArray("88 13 00 00"));
    }

    // The results imply 16384-byte blocks, 65536 of them making exactly 1 GiB: growth up to that
    // total yields the block count, one byte past it yields 0. In the last rows 100 + 16284 =
    // 16384 fills one block and 16285 needs a second.
    void blockLimitArithmetic() {
        using Buffer = sox::FrameBuffer;
        const std::size_t gib = std::size_t(1) << 30;
        QCOMPARE(Buffer::blocks_after_growth(0, 0, gib), std::uint64_t(65536));
        QCOMPARE(Buffer::blocks_after_growth(0, 0, gib + 1), std::uint64_t(0));
        QCOMPARE(Buffer::blocks_after_growth(65535, gib - 16384, 16384), std::uint64_t(65536));
        QCOMPARE(Buffer::blocks_after_growth(65536, gib, 1), std::uint64_t(0));
        QCOMPARE(Buffer::blocks_after_growth(1, 100, 16284), std::uint64_t(1));
        QCOMPARE(Buffer::blocks_after_growth(1, 100, 16285), std::uint64_t(2));
    }

    void blockLimitOnRealBuffer() {
        // Reserving touches no page, so the real 1 GiB boundary is cheap to cross, except under
        // AddressSanitizer, which poisons the whole gibibyte (the arithmetic above still runs).
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("a 1 GiB allocation is slow under AddressSanitizer");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        QSKIP("a 1 GiB allocation is slow under AddressSanitizer");
#endif
#endif
        sox::FrameBuffer buffer;
        // The process-wide counter is compared against its value before, since other buffers may
        // already hold blocks.
        const std::uint32_t before = sox::FrameBuffer::current_total_blocks();
        buffer.reserve(std::size_t(1) << 30);
        QCOMPARE(buffer.blocks(), std::uint32_t(65536));
        QCOMPARE(sox::FrameBuffer::current_total_blocks(), before + 65536);
        QVERIFY(sox::FrameBuffer::peak_total_blocks() >= before + 65536);

        // A request one byte past 1 GiB throws and leaves the buffer without any block.
        sox::FrameBuffer other;
        try {
            other.reserve((std::size_t(1) << 30) + 1);
            QFAIL("no error");
        } catch (const talk::CPacketError& error) {
            QCOMPARE(QByteArray(error.what()), QByteArray("reserve buffer overflow"));
        }
        QCOMPARE(other.blocks(), std::uint32_t(0));
    }

    void blockLimitMessages() {
        // The same template with tiny blocks shows each operation's own message at the limit.
        using Tiny = sox::BlockBuffer<sox::default_block_allocator_malloc_free<8>, 4>;
        const char data[33] = {};
        struct Case {
            const char* expected;
            void (*grow)(Tiny&, const char*);
        } cases[] = {
            {"append buffer overflow", [](Tiny& b, const char* d) { b.append(d, 33); }},
            {"resize buffer overflow", [](Tiny& b, const char*) { b.resize(33); }},
            {"reserve buffer overflow", [](Tiny& b, const char*) { b.reserve(33); }},
        };
        for (const Case& c : cases) {
            Tiny buffer;
            buffer.resize(32);  // exactly 4 blocks
            QCOMPARE(buffer.capacity(), std::size_t(32));
            try {
                c.grow(buffer, data);
                QFAIL(c.expected);
            } catch (const talk::CPacketError& error) {
                QCOMPARE(QByteArray(error.what()), QByteArray(c.expected));
            }
            // The failed growth leaves the size at 32.
            QCOMPARE(buffer.size(), std::size_t(32));
        }
        {
            // 10 bytes need two 8-byte blocks; the counters belong to this template instance, so
            // they return to 0 once the buffer is destroyed, while the peak of 4 stays from the
            // full buffers above.
            Tiny buffer;
            buffer.append(data, 10);
            QCOMPARE(buffer.blocks(), std::uint32_t(2));
            QCOMPARE(Tiny::current_total_blocks(), std::uint32_t(2));
        }
        QCOMPARE(Tiny::current_total_blocks(), std::uint32_t(0));
        QCOMPARE(Tiny::peak_total_blocks(), std::uint32_t(4));
    }

    // Keys come out sorted by bytes ("cid" before "roomId", "device_token" before "webqxType")
    // whatever order the map literal uses; an empty map is the single header byte 80.
    void requestBodiesPackInKeyOrder() {
        struct Case {
            talk::VariantMap map;
            QByteArray hex;
        } cases[] = {
            {{{"roomId", 1234}, {"cid", 5678}},
             "82 a3 63 69 64 cd 16 2e a6 72 6f 6f 6d 49 64 cd 04 d2"},
            {{{"webqxType", 600}, {"device_token", "t"}},
             "82 ac 64 65 76 69 63 65 5f 74 6f 6b 65 6e a1 74 a9 77 65 62 71 78 54 79 70 65 cd 02 "
             "58"},
            {{}, "80"},
            {{{"uid", -1}, {7, "x"}}, "82 07 a1 78 a3 75 69 64 ff"},  // integer keys sort first
        };
        for (const Case& c : cases) {
            QCOMPARE(bytes(talk::PackVariantMap(c.map)).toHex(' '), c.hex);
        }
    }

    // Values convert loosely: true reads as 1 through toInt and an array as 0. A top-level array
    // is no map and throws msgpack::type_error.
    void receivedMapsBecomeVariants() {
        // {"key": "ab", "result": 70000, 3: true, "list": [1]}
        const char raw[] =
            "\x84\xA3key\xA2\x61\x62\xA6result\xCE\x00\x01\x11\x70\x03\xC3\xA4list\x91\x01";
        const std::string body(raw, sizeof raw - 1);
        msgpack::object_handle handle = talk::UnpackBody(body.data(), body.size());
        const talk::VariantMap map = talk::ToVariantMap(handle.get());
        QCOMPARE(map.at("key").toString(), std::string("ab"));
        QCOMPARE(map.at("result").toInt(), 70000);
        QCOMPARE(map.at(3).toInt(), 1);
        QCOMPARE(map.at("list").toInt(), 0);

        msgpack::object_handle array = talk::UnpackBody("\x91\x01", 2);
        QVERIFY_THROWS_EXCEPTION(msgpack::type_error, talk::ToVariantMap(array.get()));
    }

    void unpackLimitsFollowTheInput() {
        // Five bytes announcing a 4-billion-element array must fail, not allocate.
        const char hostile[] = {'\xDD', '\xFF', '\xFF', '\xFF', '\xFF'};
        // Any std::exception counts as the refusal.
        bool threw = false;
        try {
            talk::UnpackBody(hostile, sizeof hostile);
        } catch (const std::exception&) {
            threw = true;
        }
        QVERIFY(threw);
    }

    // A body nesting past 64 containers is refused without recursing into it.
    void unpackNestingIsBounded_data() {
        QTest::addColumn<int>("depth");
        for (int depth : nested::kDepths) QTest::addRow("%d arrays", depth) << depth;
    }
    // Each 0x91 opens a one-element array and 0xC0 ends it with nil. When the parse succeeds, the
    // walk down first elements must count exactly depth levels; the overflow must be thrown
    // exactly when depth exceeds 64.
    void unpackNestingIsBounded() {
        QFETCH(int, depth);
        const std::string body = std::string(std::size_t(depth), '\x91') + '\xC0';
        bool threw = false;
        try {
            msgpack::object_handle handle = talk::UnpackBody(body.data(), body.size());
            int levels = 0;
            for (msgpack::object o = handle.get(); o.type == msgpack::type::ARRAY;
                 o = o.via.array.ptr[0])
                ++levels;
            QCOMPARE(levels, depth);
        } catch (const msgpack::depth_size_overflow&) {
            threw = true;
        }
        QCOMPARE(threw, depth > 64);
    }

    // Two whole messages followed by a 2-byte partial prefix.
    void takeMessageSplitsAStream() {
        std::string stream = talk::BuildMessage(1, 2, "ab") + talk::BuildMessage(3, 4, "");
        stream += std::string("\x05\x00", 2);
        std::string payload;
        QCOMPARE(talk::TakeMessage(stream, payload), 1);
        // 8 head bytes then "ab"; the second payload is the bare 8-byte head, and the 2 leftover
        // bytes give 0.
        QCOMPARE(bytes(payload).toHex(' '), QByteArray("01 00 02 00 00 00 00 00 61 62"));
        QCOMPARE(talk::TakeMessage(stream, payload), 1);
        QCOMPARE(payload.size(), std::size_t(8));
        QCOMPARE(talk::TakeMessage(stream, payload), 0);
        stream = std::string("\x03\x00\x00\x00", 4);
        // A length of 3 is smaller than the 4-byte prefix itself and yields -1, as does
        // 0x01000005.
        QCOMPARE(talk::TakeMessage(stream, payload), -1);
        stream = std::string("\x05\x00\x00\x01", 4);  // above 16 MiB
        QCOMPARE(talk::TakeMessage(stream, payload), -1);
    }
};

QTEST_GUILESS_MAIN(TestFrames)
#include "tst_frames.moc"
