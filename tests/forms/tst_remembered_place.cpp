// Windows reopen where they were, per set of screens, and never where no screen is.
#include "forms/gift_message_container.h"
#include "forms/qinterationform.h"
#include "forms/qmainform.h"
#include "forms/remembered_place.h"
#include "tests/forms/quiet_profile.h"

#include <QMap>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace {

const ScreenShape kLeft{QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080)};
const ScreenShape kRight{QStringLiteral("HDMI-1"), QRect(1920, 0, 2560, 1440)};
const ScreenShape kLeftSmaller{QStringLiteral("DP-1"), QRect(0, 0, 1280, 720)};

}  // namespace

class TestRememberedPlace : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(UseQuietProfile(m_dir)); }

    void screenSetKeyNamesTheArrangement() {
        QCOMPARE(ScreenSetKey({kLeft, kRight}), ScreenSetKey({kRight, kLeft}));
        QVERIFY(ScreenSetKey({kLeft, kRight}) != ScreenSetKey({kLeft}));
        QVERIFY(ScreenSetKey({kLeft}) != ScreenSetKey({kLeftSmaller}));
        const ScreenShape renamed{QStringLiteral("DP-2"), kLeft.geometry};
        QVERIFY(ScreenSetKey({kLeft}) != ScreenSetKey({renamed}));
    }

    // Places stored while two screens were attached, and while only the left one was; then the
    // screens the window reopens with.
    void placeForTheScreensAttached() {
        QMap<QString, QString> store;
        auto remember = [&store](const QList<ScreenShape>& screens, const QRect& place) {
            const auto [key, text] = PlaceSetting(QStringLiteral("overlay"), screens, place);
            store[key] = text;
        };
        remember({kLeft, kRight}, QRect(2400, 300, 320, 520));  // on the right screen
        remember({kLeft}, QRect(100, 80, 300, 500));
        remember({kRight}, QRect(1900, 10, 300, 500));  // 280 px of it on the screen
        // Stored for the left screen alone at 1280x720 before: its corner only is on it now.
        remember({kLeftSmaller}, QRect(1250, 700, 300, 500));
        auto read = [&store](const QString& key) { return store.value(key); };

        struct Case {
            const char* what;
            QList<ScreenShape> screens;
            std::optional<QRect> place;
        } cases[] = {
            {"both screens again", {kRight, kLeft}, QRect(2400, 300, 320, 520)},
            {"the right screen removed", {kLeft}, QRect(100, 80, 300, 500)},
            {"partly off its screen, enough to grab", {kRight}, QRect(1900, 10, 300, 500)},
            {"a corner only on the screen", {kLeftSmaller}, std::nullopt},
            {"a resolution never seen", {{kLeft.name, QRect(0, 0, 2560, 1440)}}, std::nullopt},
            {"no screens", {}, std::nullopt},
        };
        for (const Case& c : cases)
            QVERIFY2(RememberedPlace(QStringLiteral("overlay"), c.screens, read) == c.place,
                     c.what);
        // Every window has its own place.
        QVERIFY(!RememberedPlace(QStringLiteral("gift"), {kLeft}, read));
    }

    void damagedTextIsNoPlace() {
        for (const char* text : {"", "1,2,3", "a,b,c,d", "10,10,0,50", "10,10,-5,50", "1,2,3,4,5"})
            QVERIFY2(!ParsePlace(QLatin1String(text)), text);
        QCOMPARE(ParsePlace(QStringLiteral("-20, 30,300,500")), QRect(-20, 30, 300, 500));
    }

    // Closed and built again, the overlay, its gift window and the interaction window come back
    // where they were, at their size; the overlay with its gift pane in it.
    void windowsReopenInPlace() {
        const QRect overlayAt(120, 60, 330, 400);
        const QRect giftAt(460, 300, 300, 140);
        const QRect counterAt(470, 20, 300, 260);
        int mergedHeight = 0;
        {
            QMainForm form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.setGeometry(overlayAt);
            form._onSplitGiftMessageChecked(true);
            QPointer<GiftMessageContainer> gift = form.giftWindow();
            QVERIFY(gift && QTest::qWaitForWindowExposed(gift));
            QVERIFY(form.height() < overlayAt.height());
            mergedHeight = overlayAt.height();
            gift->setGeometry(giftAt);
            form.onBtnInterationClicked();
            auto* counter = form.findChild<QInterationForm*>();
            QVERIFY(counter && QTest::qWaitForWindowExposed(counter));
            counter->setGeometry(counterAt);
            form.close();  // deleted later; the places are stored by then
        }
        QMainForm form;
        QCOMPARE(form.pos(), overlayAt.topLeft());
        QCOMPARE(form.size(), QSize(overlayAt.width(), mergedHeight));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.geometry(),
                 QRect(overlayAt.topLeft(), QSize(overlayAt.width(), mergedHeight)));
        form._onSplitGiftMessageChecked(true);
        QVERIFY(form.giftWindow() && QTest::qWaitForWindowExposed(form.giftWindow()));
        QCOMPARE(form.giftWindow()->geometry(), giftAt);
        form.onBtnInterationClicked();
        auto* counter = form.findChild<QInterationForm*>();
        QVERIFY(counter && QTest::qWaitForWindowExposed(counter));
        QCOMPARE(counter->geometry(), counterAt);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestRememberedPlace)
#include "tst_remembered_place.moc"
