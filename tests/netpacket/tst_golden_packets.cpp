// Golden decode cases: each golden/<name>.hex holds a frame body, golden/<name>.json the frame's
// sid/cid and the packets it must become (or "throws"). New cases come from golden/make_cases.py.

#include "link/msgpack_body.h"
#include "link/room_frames.h"
#include "netpacket/packet_base.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// An unset QX_SOURCE_DIR gives an empty string, so the path starts at "/tests". decode_data prints
// the folder when too few cases are found.
QString goldenDir() {
    return qEnvironmentVariable("QX_SOURCE_DIR") + QStringLiteral("/tests/netpacket/golden");
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestGoldenPackets : public QObject {
    Q_OBJECT

private slots:
    // Adds one row per .json file, sorted by name, each named without its 5-character ".json"
    // suffix. Requiring at least 20 stops a wrong or empty folder from passing with no rows.
    void decode_data() {
        QTest::addColumn<QString>("name");
        const QStringList cases =
            QDir(goldenDir()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        QVERIFY2(cases.size() >= 20, qPrintable(goldenDir()));
        for (const QString& file : cases) {
            const QString name = file.chopped(5);
            QTest::newRow(qPrintable(name)) << name;
        }
    }
    void decode() {
        QFETCH(QString, name);
        const QByteArray body = QByteArray::fromHex(
            readFile(goldenDir() + QLatin1Char('/') + name + QStringLiteral(".hex")));
        // An empty body means the .hex file was missing or unreadable.
        QVERIFY(!body.isEmpty());
        QJsonParseError error;
        const QJsonObject expected =
            QJsonDocument::fromJson(
                readFile(goldenDir() + QLatin1Char('/') + name + QStringLiteral(".json")), &error)
                .object();
        QCOMPARE(error.error, QJsonParseError::NoError);

        std::vector<std::unique_ptr<netpacket::PacketBase>> packets;
        bool threw = false;
        // Any std::exception from unpacking or decoding counts as a throw. A case without "throws"
        // reads as false, so it must decode cleanly.
        try {
            msgpack::object_handle handle =
                talk::UnpackBody(body.constData(), std::size_t(body.size()));
            talk::net::DecodeRoomFrame(expected.value(QStringLiteral("sid")).toInt(),
                                       expected.value(QStringLiteral("cid")).toInt(), handle.get(),
                                       packets);
        } catch (const std::exception&) {
            threw = true;
        }
        QCOMPARE(threw, expected.value(QStringLiteral("throws")).toBool());
        if (threw) return;

        // Each packet becomes {kind, packet} and is compared in order with the expected "packets"
        // array.
        QJsonArray actual;
        for (const auto& packet : packets) {
            actual.append(QJsonObject{{QStringLiteral("kind"), packet->GetType()},
                                      {QStringLiteral("packet"), packet->toJson()}});
        }
        const QJsonArray want = expected.value(QStringLiteral("packets")).toArray();
        // Both arrays are printed compactly before the comparison, so a mismatch shows the whole
        // output next to the golden file.
        if (actual != want) {
            qWarning().noquote() << "got:     "
                                 << QJsonDocument(actual).toJson(QJsonDocument::Compact);
            qWarning().noquote() << "expected:"
                                 << QJsonDocument(want).toJson(QJsonDocument::Compact);
        }
        QCOMPARE(actual, want);
    }
};

QTEST_GUILESS_MAIN(TestGoldenPackets)
#include "tst_golden_packets.moc"
