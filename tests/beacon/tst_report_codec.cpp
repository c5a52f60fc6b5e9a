// The report encodings byte for byte: the building blocks against published vectors, the
// hand-off key, the signed query and the legacy body, and their decoding.

#include "beacon/report_codec.h"
#include "beacon/report_decode.h"
#include "core/codec/base32.h"
#include "core/codec/rc4.h"

#include <QtTest>

#include <set>

using namespace beacon;

namespace {

// Reads two hex digits at a time with stoi in base 16 and ignores a trailing odd digit. For
// example, "0a10" gives the bytes 0x0a and 0x10.
std::string fromHex(const char* hex) {
    std::string out;
    for (const char* p = hex; p[0] && p[1]; p += 2) {
        out += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    }
    return out;
}

// Builds the array from an explicit size, so embedded NUL bytes survive.
QByteArray bytes(const std::string& s) { return QByteArray(s.data(), static_cast<int>(s.size())); }

const std::string kReportKey = "rk-0123456";
const std::string kLegacyKey = "lk-6543210";

}  // namespace

class TestReportCodec : public QObject {
    Q_OBJECT

private slots:
    void rc4Rfc6229_data();
    void rc4Rfc6229();
    void rc4UsesEveryKeyByte();
    void base32Rfc4648_data();
    void base32Rfc4648();
    void base64Rfc4648_data();
    void base64Rfc4648();
    void crcAndMd5();
    void handoffKey_data();
    void handoffKey();
    void handoffRoundTrip();
    void signedQueryJoin_data();
    void signedQueryJoin();
    void signedQueryUrlSafeData();
    void signedQuerySignature();
    void signedQueryCut();
    void signedQueryDecodeRefusals();
    void legacyBody();
    void legacyBodyRefusals();
};

// Each row gives a key, an offset into the key stream, and the 16 bytes expected there.
void TestReportCodec::rc4Rfc6229_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("stream");
    QTest::newRow("40-bit @0") << bytes(fromHex("0102030405")) << 0
                               << bytes(fromHex("b2396305f03dc027ccc3524a0a1118a8"));
    QTest::newRow("40-bit @16") << bytes(fromHex("0102030405")) << 16
                                << bytes(fromHex("6982944f18fc82d589c403a47a0d0919"));
    QTest::newRow("128-bit @0") << bytes(fromHex("0102030405060708090a0b0c0d0e0f10")) << 0
                                << bytes(fromHex("9ac7cc9a609d1ef7b2932899cde41b97"));
    QTest::newRow("128-bit @1536") << bytes(fromHex("0102030405060708090a0b0c0d0e0f10")) << 1536
                                   << bytes(fromHex("ffa0b514647ec04f6306b892ae661181"));
}

void TestReportCodec::rc4Rfc6229() {
    QFETCH(QByteArray, key);
    QFETCH(int, offset);
    QFETCH(QByteArray, stream);
    // The key stream is the cipher of zero bytes.
    const std::string zeros(static_cast<std::size_t>(offset + stream.size()), '\0');
    const std::string out = Rc4Apply(key.toStdString(), zeros);
    QCOMPARE(bytes(out.substr(static_cast<std::size_t>(offset))), stream);
}

void TestReportCodec::rc4UsesEveryKeyByte() {
    // The hand-off key may end in zero bytes; they take part in the key schedule.
    const std::string text = "Attack at dawn";
    QCOMPARE(bytes(Rc4Apply("Secret", text)), bytes(fromHex("4543cb48deea40ac797757fb1333")));
    // A trailing NUL changes the result, so the key's length is used rather than a C string's end.
    // This matters because a hand-off key can end in zero bytes.
    QVERIFY(Rc4Apply(std::string("Secret\0", 7), text) != Rc4Apply("Secret", text));
    // An empty key returns the text unchanged.
    QCOMPARE(Rc4Apply("", text), text);
}

void TestReportCodec::base32Rfc4648_data() {
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // Output is padded with "=" to a multiple of 8: one byte gives 2 symbols and 6 pad characters.
    QTest::newRow("f") << QByteArray("f") << QByteArray("MY======");
    QTest::newRow("fo") << QByteArray("fo") << QByteArray("MZXQ====");
    QTest::newRow("foo") << QByteArray("foo") << QByteArray("MZXW6===");
    QTest::newRow("foob") << QByteArray("foob") << QByteArray("MZXW6YQ=");
    QTest::newRow("fooba") << QByteArray("fooba") << QByteArray("MZXW6YTB");
    QTest::newRow("foobar") << QByteArray("foobar") << QByteArray("MZXW6YTBOI======");
}

void TestReportCodec::base32Rfc4648() {
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, encoded);
    QCOMPARE(bytes(Base32Encode(plain.toStdString())), encoded);
    std::string back;
    QVERIFY(Base32Decode(encoded.toStdString(), &back));
    QCOMPARE(bytes(back), plain);
}

void TestReportCodec::base64Rfc4648_data() {
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("f") << QByteArray("f") << QByteArray("Zg==");
    QTest::newRow("fo") << QByteArray("fo") << QByteArray("Zm8=");
    QTest::newRow("foo") << QByteArray("foo") << QByteArray("Zm9v");
    QTest::newRow("foob") << QByteArray("foob") << QByteArray("Zm9vYg==");
    QTest::newRow("fooba") << QByteArray("fooba") << QByteArray("Zm9vYmE=");
    QTest::newRow("foobar") << QByteArray("foobar") << QByteArray("Zm9vYmFy");
    // The bytes 0xfb 0xff are chosen so the encoding uses both "+" and "/".
    QTest::newRow("high bytes") << bytes(fromHex("fbff")) << QByteArray("+/8=");
}

void TestReportCodec::base64Rfc4648() {
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, encoded);
    QCOMPARE(bytes(Base64Encode(plain.toStdString())), encoded);
    std::string back;
    QVERIFY(Base64Decode(encoded.toStdString(), &back));
    QCOMPARE(bytes(back), plain);
    // "-" is outside the standard alphabet, and data after padding is refused.
    QVERIFY(!Base64Decode("Zm9v-", &back));
    QVERIFY(!Base64Decode("Zg==Zg", &back));
}

void TestReportCodec::crcAndMd5() {
    QCOMPARE(Crc32("123456789"), 0xCBF43926u);
    // The CRC of empty input must be 0.
    QCOMPARE(Crc32(""), 0u);
    QCOMPARE(QString::fromStdString(Md5Hex("")),
             QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    QCOMPARE(QString::fromStdString(Md5Hex("abc")),
             QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
}

void TestReportCodec::handoffKey_data() {
    QTest::addColumn<quint32>("t");
    QTest::newRow("zero") << 0u;
    // Rows cover the extremes: every byte 0x80 masks to 0, and every byte 0xFF to 0x7F.
    QTest::newRow("all ones") << 0xFFFFFFFFu;
    QTest::newRow("high bits") << 0x80808080u;
    QTest::newRow("a date") << 1734230000u;
}

void TestReportCodec::handoffKey() {
    QFETCH(quint32, t);
    const std::string base = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456";
    QCOMPARE(base.size(), kHandoffKeyLength);
    const std::string key = HandoffKey(base, t);
    QCOMPARE(key.size(), kHandoffKeyLength);
    // The first 29 bytes come from the base. The last 4 are t's bytes from high to low, each
    // masked to 7 bits, so the key keeps the base's length of 33.
    QCOMPARE(bytes(key.substr(0, 29)), bytes(base.substr(0, 29)));
    const unsigned char expected[4] = {
        static_cast<unsigned char>((t >> 24) & 0x7F), static_cast<unsigned char>((t >> 16) & 0x7F),
        static_cast<unsigned char>((t >> 8) & 0x7F), static_cast<unsigned char>(t & 0x7F)};
    for (int i = 0; i < 4; ++i) {
        const auto b = static_cast<unsigned char>(key[29 + static_cast<std::size_t>(i)]);
        QVERIFY(b <= 0x7F);
        QCOMPARE(b, expected[i]);
    }
}

void TestReportCodec::handoffRoundTrip() {
    const std::string base = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456";
    // The text ends in bytes above 0x7F, to check that those survive the round trip.
    const std::string text = "id=clk_game_23_1,,info=12345#$;\xe5\xbc\x80";
    const std::uint32_t t = 1734230000u;
    const std::string cipher = Rc4Apply(HandoffKey(base, t), text);
    QCOMPARE(cipher.size(), text.size());
    QVERIFY(cipher != text);
    // RC4 is its own inverse under the same key, so applying it twice returns the text.
    QCOMPARE(Rc4Apply(HandoffKey(base, t), cipher), text);
    // t+1 changes the last key byte, which must be enough to spoil decryption.
    QVERIFY(Rc4Apply(HandoffKey(base, t + 1), cipher) != text);
    // The checksum is the plain text's byte sum, as unsigned bytes.
    QCOMPARE(ByteSum(std::string("\x01\xff", 2)), 256u);
    QVERIFY(ByteSum(cipher) != ByteSum(text));
}

void TestReportCodec::signedQueryJoin_data() {
    QTest::addColumn<QByteArray>("service");
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("no query yet") << QByteArray("http://h:1/query")
                                  << QByteArray("http://h:1/query?c=STAT&ts=20241215030405&sig=");
    QTest::newRow("query present")
        << QByteArray("http://h:1/query?subtype=core")
        << QByteArray("http://h:1/query?subtype=core&c=BI&ts=20241215030405&sig=");
}

void TestReportCodec::signedQueryJoin() {
    QFETCH(QByteArray, service);
    QFETCH(QByteArray, prefix);
    // A service URL that already has a query is joined with "&", otherwise with "?". The channel
    // is picked from the same test.
    const std::string channel = service.contains('?') ? "BI" : "STAT";
    const std::string ts = "20241215030405";
    const std::string text = "hello";
    const std::string url = SignedQueryUrl(service.toStdString(), channel, text, kReportKey, ts);
    const std::string data = SignedQueryData(text, kReportKey);
    // Expected layout: channel, time stamp, signature in decimal, then the data last.
    const std::string expected = prefix.toStdString() +
                                 std::to_string(SignedQuerySig(ts, data, kReportKey)) +
                                 "&data=" + data;
    QCOMPARE(QByteArray::fromStdString(url), QByteArray::fromStdString(expected));

    DecodedQuery decoded;
    std::string error;
    QVERIFY2(DecodeSignedQuery(url, kReportKey, &decoded, &error), error.c_str());
    QCOMPARE(decoded.channel, channel);
    QCOMPARE(decoded.ts, ts);
    QCOMPARE(decoded.text, text);
}

void TestReportCodec::signedQueryUrlSafeData() {
    // Find a text whose cipher's Base64 holds both "+" and "/" and ends in padding.
    // The cipher is the key stream XOR the text, so every byte of the text has to vary.
    std::string text, standard;
    // A fixed-seed linear congruential generator makes the search repeatable, taking ten letters
    // per try for up to 10000 tries.
    std::uint32_t seed = 1;
    for (int i = 0; i < 10000; ++i) {
        text.clear();
        for (int k = 0; k < 10; ++k) {
            seed = seed * 1103515245u + 12345u;
            text += static_cast<char>('a' + (seed >> 16) % 26);
        }
        // Ten cipher bytes give 16 Base64 characters ending in "==", which is why the last byte
        // checked below is "=".
        standard = Base64Encode(Rc4Apply(kReportKey, text));
        if (standard.find('+') != std::string::npos && standard.find('/') != std::string::npos) {
            break;
        }
    }
    QVERIFY(standard.find('+') != std::string::npos && standard.find('/') != std::string::npos);
    const std::string data = SignedQueryData(text, kReportKey);
    QCOMPARE(data.find_first_of("+/"), std::string::npos);
    QCOMPARE(data.size(), standard.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The URL-safe form maps "+" to "-" and "/" to "_" and keeps the padding, so the lengths
        // match.
        const char want = standard[i] == '+' ? '-' : standard[i] == '/' ? '_' : standard[i];
        QCOMPARE(data[i], want);
    }
    QCOMPARE(data.back(), '=');

    DecodedQuery decoded;
    std::string error;
    const std::string url =
        SignedQueryUrl("http://h/query", "STAT", text, kReportKey, "20240305070809");
    QVERIFY2(DecodeSignedQuery(url, kReportKey, &decoded, &error), error.c_str());
    QCOMPARE(decoded.text, text);
}

void TestReportCodec::signedQuerySignature() {
    const std::string text = "same text";
    const std::string data = SignedQueryData(text, kReportKey);
    std::set<std::int32_t> sigs;
    bool sawNegative = false;
    for (int second = 0; second < 60; ++second) {
        char ts[16];
        std::snprintf(ts, sizeof(ts), "202412150304%02d", second);
        const std::int32_t sig = SignedQuerySig(ts, data, kReportKey);
        // The signature is the CRC of time stamp, data and key joined, reinterpreted as a signed
        // 32-bit value; a CRC of 0x80000000 or more becomes negative.
        QCOMPARE(sig, static_cast<std::int32_t>(Crc32(ts + data + kReportKey)));
        sigs.insert(sig);
        if (sig < 0) {
            sawNegative = true;
            const std::string url = SignedQueryUrl("http://h/q", "BI", text, kReportKey, ts);
            // A negative signature is written in decimal with a minus sign and is followed by "&"
            // because the data comes after it.
            QVERIFY(url.find("&sig=-" + std::to_string(-static_cast<long long>(sig)) + "&") !=
                    std::string::npos);
        }
    }
    // The 60 time stamps differ only in their seconds, and every one must give a distinct
    // signature.
    QCOMPARE(sigs.size(), std::size_t(60));
    QVERIFY(sawNegative);
}

void TestReportCodec::signedQueryCut() {
    const std::string text(90000, 'x');
    const std::string url = SignedQueryUrl("http://h/q", "BI", text, kReportKey, "20240101000000");
    // A 90000-byte text would overflow, so the URL is cut to exactly kMaxQueryUrlLength.
    QCOMPARE(url.size(), kMaxQueryUrlLength);
}

void TestReportCodec::signedQueryDecodeRefusals() {
    const std::string ts = "20241215030405";
    const std::string url = SignedQueryUrl("http://h/query", "STAT", "some text", kReportKey, ts);
    DecodedQuery decoded;
    std::string error;
    QVERIFY(!DecodeSignedQuery(url, "other-key!", &decoded, &error));
    QCOMPARE(error, std::string("signature mismatch"));

    std::string tampered = url;
    // Changes a character three from the end, inside the data, so the signature no longer matches.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
    QVERIFY(!DecodeSignedQuery(tampered, kReportKey, &decoded, &error));
    // These three targets have an empty data field, no query at all, and no signature.
    QVERIFY(!DecodeSignedQuery("/query?c=STAT&ts=1&sig=0&data=", kReportKey, &decoded, &error));
    QVERIFY(!DecodeSignedQuery("/query", kReportKey, &decoded, &error));
    QVERIFY(
        !DecodeSignedQuery("/query?c=STAT&ts=20241215030405&data=x", kReportKey, &decoded, &error));
    // Error text must never echo the key.
    QVERIFY(error.find(kReportKey) == std::string::npos);
}

void TestReportCodec::legacyBody() {
    const std::string text = "[TRACE] (BI) log=clk_game_23_1  version=1.2.0";
    const std::uint32_t t2 = 1734230000u;
    const std::string body = LegacyBody(text, kLegacyKey, t2);
    QVERIFY(body.rfind("content=", 0) == 0);
    const std::string encoded = body.substr(8);
    QVERIFY(!encoded.empty());
    // The Base32 body is a multiple of 8 long and uses only A to Z, 2 to 7 and "=".
    QCOMPARE(encoded.size() % 8, std::size_t(0));
    for (char ch : encoded) {
        QVERIFY2((ch >= 'A' && ch <= 'Z') || (ch >= '2' && ch <= '7') || ch == '=',
                 std::string(1, ch).c_str());
    }

    // Built by hand from its definition.
    const std::string seed = "1734230000" + kLegacyKey + std::to_string(text.size());
    const std::string envelope =
        Base64Encode(Rc4Apply(seed, text)) + ",1734230000," + Md5Hex(text + seed);
    QCOMPARE(body, "content=" + Base32Encode(Rc4Apply(kLegacyKey, envelope)));

    DecodedLegacy decoded;
    std::string error;
    QVERIFY2(DecodeLegacyBody(body, kLegacyKey, &decoded, &error), error.c_str());
    QCOMPARE(decoded.time, t2);
    QCOMPARE(decoded.text, text);
}

void TestReportCodec::legacyBodyRefusals() {
    const std::string text = "abc";
    DecodedLegacy decoded;
    std::string error;
    // A wrong key, a "data=" prefix instead of "content=", and "1", which is outside the Base32
    // alphabet, are each refused.
    QVERIFY(!DecodeLegacyBody(LegacyBody(text, kLegacyKey, 7), "wrong-key!", &decoded, &error));
    QVERIFY(!DecodeLegacyBody("data=" + LegacyBody(text, kLegacyKey, 7).substr(8), kLegacyKey,
                              &decoded, &error));
    QVERIFY(!DecodeLegacyBody("content=ab1", kLegacyKey, &decoded, &error));
    // A digest that does not belong to the text.
    const std::string seed = LegacySeed(7, kLegacyKey, text.size());
    // The digest is made over "abd" instead of the real text "abc", so only the digest check can
    // catch it.
    const std::string forged = Base64Encode(Rc4Apply(seed, text)) + ",7," + Md5Hex("abd" + seed);
    QVERIFY(!DecodeLegacyBody("content=" + Base32Encode(Rc4Apply(kLegacyKey, forged)), kLegacyKey,
                              &decoded, &error));
    QCOMPARE(error, std::string("digest mismatch"));
}

QTEST_APPLESS_MAIN(TestReportCodec)
#include "tst_report_codec.moc"
