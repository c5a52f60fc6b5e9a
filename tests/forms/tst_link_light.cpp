// The overlay's link light and the lines a rejoin writes, offscreen.
#include "forms/gift_message_container.h"
#include "forms/link_light.h"
#include "forms/qmainform.h"
#include "richview/rich_text_edit.h"
#include "tests/forms/quiet_profile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

namespace {
// Turns the UTF-8 literals below into QString for comparing with the Chinese tip texts.
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

class TestLinkLight : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(UseQuietProfile(m_dir)); }

    // The first tip line follows state, attempt and countdown: 2500 ms is shown as 3 seconds, -1
    // shows no countdown, and in state 2 a 60000 ms countdown is not shown. The other lines are
    // the same in every case, with 4200 ms since the last frame shown as 4 seconds.
    void tipTellsTheState() {
        struct Case {
            int state;
            int attempt;
            qint64 nextTryInMs;
            const char* firstLine;
        } cases[] = {
            {0, 0, -1, "已连接"},
            {1, 3, 2500, "重新连接中，第 3 次，3 秒后重试"},
            {1, 1, -1, "重新连接中，第 1 次"},
            {2, 0, 60000, "主播已下播"},
            {3, 0, -1, "连接已断开"},
        };
        for (const Case& c : cases) {
            LinkLightInfo info;
            info.state = c.state;
            info.attempt = c.attempt;
            info.nextTryInMs = c.nextTryInMs;
            info.server = QStringLiteral("127.0.0.1:18081");
            info.lastFrameAgoMs = 4200;
            info.reconnects = 2;
            const QStringList lines = LinkLightTip(info).split(QLatin1Char('\n'));
            QCOMPARE(lines.first(), U(c.firstLine));
            QVERIFY(lines.contains(U("服务器：127.0.0.1:18081")));
            QVERIFY(lines.contains(U("最后收到数据：4 秒前")));
            QVERIFY(lines.contains(U("本次重连次数：2")));
        }
    }

    // Each state has its own colour, and the dot is drawn inside a dark rim and a light ring so
    // it stands out on the dark and the light skin alike.
    void lightIsDrawnInTheStateColour() {
        QSet<QRgb> colours;
        for (int state = 0; state < 4; ++state) {
            LinkLight light;
            light.setState(state);
            QImage image(light.size(), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            light.render(&image);
            // The centre pixel must match LinkLightColour for the state, and the pixel one step in
            // from the left edge must not be transparent, so the rim reaches out near the border.
            const QRgb centre = image.pixel(LinkLight::kSize / 2, LinkLight::kSize / 2);
            QCOMPARE(QColor(centre).rgb(), LinkLightColour(state).rgb());
            colours.insert(centre);
            const QRgb rim = image.pixel(1, LinkLight::kSize / 2);
            QVERIFY(qAlpha(rim) > 0);
        }
        // Four distinct centre colours prove that no two states share one.
        QCOMPARE(colours.size(), 4);
    }

    void overlayShowsTheStateAndOneLinePerOutage() {
        QMainForm form;
        QVERIFY(form.linkLight());
        QVERIFY(form.isAncestorOf(form.linkLight()));
        form.showLinkState(1);
        QCOMPARE(form.linkLight()->state(), 1);
        // The source leaves state unset, yet the tip still begins with the reconnecting text while
        // the light is in state 1, with 8000 ms shown as 8 seconds.
        form.setLinkInfoSource([] {
            LinkLightInfo info;
            info.attempt = 4;
            info.nextTryInMs = 8000;
            return info;
        });
        QVERIFY(form.linkLight()->tipText().startsWith(U("重新连接中，第 4 次，8 秒后重试")));

        // The split gift window carries the same light, created in the current state.
        form._onSplitGiftMessageChecked(true);
        QVERIFY(form.giftWindow());
        QCOMPARE(form.giftWindow()->linkLight()->state(), 1);
        form.showLinkState(2);
        QCOMPARE(form.giftWindow()->linkLight()->state(), 2);
        QCOMPARE(form.linkLight()->state(), 2);
        QVERIFY(form.giftWindow()->linkLight()->tipText().startsWith(U("主播已下播")));
        form._onSplitGiftMessageChecked(false);

        // A 12-second outage writes one note to each pane, and the gift pane's note carries the
        // warning about missed gifts; the back-on-air line goes to chat only.
        form.addOutageLines(12);
        form.addBackOnAirLine();
        const QString chat = form.chatView()->document()->toPlainText();
        const QString gifts = form.giftView()->document()->toPlainText();
        QCOMPARE(chat.count(U("连接中断 12 秒")), 1);
        QCOMPARE(chat.count(U("主播重新开播")), 1);
        QCOMPARE(gifts.count(U("连接中断 12 秒，期间的礼物可能未显示")), 1);
        QVERIFY(!gifts.contains(U("主播重新开播")));
        // The note is grey and keeps its colour on a skin change.
        for (int skin : {1, 0}) {
            form._onBkColorChange(skin);
            const QTextBlock block =
                form.chatView()->document()->findBlock(int(chat.indexOf(U("连接中断"))));
            const auto fragment = block.begin().fragment();
            QCOMPARE(fragment.charFormat().foreground().color(), QColor(0x9a, 0x9a, 0x9a));
        }
    }

private:
    // Kept as a member so the quiet profile's directory lasts until every slot has run.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestLinkLight)
#include "tst_link_light.moc"
