// The new-user tip's pages and its "不再提示" radio buttons, and the login window's error bubble.

#include "core/settings_store.h"
#include "forms/qnewusertipform.h"
#include "forms/qtipform.h"
#include "forms/window_hooks.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

class TestTipForm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pagesTurn();
    void radioButtonsKeptInStep_data();
    void radioButtonsKeptInStep();
    void gotItClosesTheTip_data();
    void gotItClosesTheTip();
    void errorBubble();

private:
    // This directory lives for the whole run. initTestCase points APPDATA at it, so nothing
    // outside the temporary directory is touched.
    QTemporaryDir m_appData;
};

void TestTipForm::initTestCase() {
    QVERIFY(m_appData.isValid());
    // initTestCase runs before every other slot, so each test already sees the redirected
    // variable.
    qputenv("APPDATA", m_appData.path().toUtf8());
}

void TestTipForm::pagesTurn() {
    QWidget overlayClient;
    // A wrong type from the factory makes qobject_cast return null, which QVERIFY catches. The tip
    // is parented to overlayClient and is destroyed with it at scope end.
    auto* tip = qobject_cast<QNewUserTipForm*>(CreateNewUserTipForm(&overlayClient));
    QVERIFY(tip);
    QCOMPARE(tip->parentWidget(), &overlayClient);
    // The tip is expected at a fixed 280×480 and to open on page 0.
    QCOMPARE(tip->size(), QSize(280, 480));
    QCOMPARE(tip->currentPage(), 0);
    auto* next = tip->findChild<QPushButton*>(QStringLiteral("nextPageBtn"));
    auto* previous = tip->findChild<QPushButton*>(QStringLiteral("prePageBtn"));
    QVERIFY(next && previous);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(tip->currentPage(), 1);
    QTest::mouseClick(previous, Qt::LeftButton);
    QCOMPARE(tip->currentPage(), 0);
}

// Each row names the radio clicked: the first-page one directly, the second-page one after turning
// the page.
void TestTipForm::radioButtonsKeptInStep_data() {
    QTest::addColumn<QString>("clicked");
    QTest::newRow("first page") << "notNoticeCheck";
    QTest::newRow("second page") << "notNoticeScaleCheck";
}

void TestTipForm::radioButtonsKeptInStep() {
    QFETCH(QString, clicked);
    // The setting persists between data rows, so each row resets it to "0" to start from the same
    // state.
    WriteSetting(QStringLiteral("not_show_new_tip"), QStringLiteral("0"));
    QWidget overlayClient;
    QNewUserTipForm tip(&overlayClient);
    overlayClient.show();
    auto* first = tip.findChild<QRadioButton*>(QStringLiteral("notNoticeCheck"));
    auto* second = tip.findChild<QRadioButton*>(QStringLiteral("notNoticeScaleCheck"));
    auto* radio = tip.findChild<QRadioButton*>(clicked);
    QVERIFY(first && second && radio);
    // The second-page radio is reached the way a user would, by pressing the next-page button
    // first.
    if (radio == second)
        QTest::mouseClick(tip.findChild<QPushButton*>(QStringLiteral("nextPageBtn")),
                          Qt::LeftButton);

    // Clicking either radio must check both and store "1", so the two pages never disagree.
    QTest::mouseClick(radio, Qt::LeftButton);
    QVERIFY(first->isChecked());
    QVERIFY(second->isChecked());
    QCOMPARE(ReadSetting(QStringLiteral("not_show_new_tip")), QStringLiteral("1"));

    // A second click takes the choice back on both pages.
    QTest::mouseClick(radio, Qt::LeftButton);
    QVERIFY(!first->isChecked());
    QVERIFY(!second->isChecked());
    QCOMPARE(ReadSetting(QStringLiteral("not_show_new_tip")), QStringLiteral("0"));
}

void TestTipForm::gotItClosesTheTip_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("first page") << "btnCancel";
    QTest::newRow("second page") << "closeScaleBtn";
}

void TestTipForm::gotItClosesTheTip() {
    QFETCH(QString, button);
    // A reset is needed here because the previous test may have left "1" behind.
    WriteSetting(QStringLiteral("not_show_new_tip"), QStringLiteral("0"));
    QWidget overlayClient;
    // The QPointer turns null once the tip is deleted. QTRY_VERIFY below polls while processing
    // events, so deferred deletion is also caught.
    QPointer<QNewUserTipForm> tip = new QNewUserTipForm(&overlayClient);
    overlayClient.show();
    if (button == QLatin1String("closeScaleBtn"))
        QTest::mouseClick(tip->findChild<QPushButton*>(QStringLiteral("nextPageBtn")),
                          Qt::LeftButton);
    auto* gotIt = tip->findChild<QPushButton*>(button);
    QVERIFY(gotIt);
    // Both pages' close buttons are expected to read "我知道了".
    QCOMPARE(gotIt->text(), QStringLiteral("我知道了"));
    QTest::mouseClick(gotIt, Qt::LeftButton);
    QTRY_VERIFY(tip.isNull());
    // Closing without "不再提示" keeps the tip for the next overlay.
    QCOMPARE(ReadSetting(QStringLiteral("not_show_new_tip")), QStringLiteral("0"));
}

void TestTipForm::errorBubble() {
    QWidget page;
    // The error bubble is expected at 165×46, with its fixed message and an icon that has a
    // non-null pixmap.
    auto* tip = qobject_cast<QTipForm*>(CreateTipForm(&page));
    QVERIFY(tip);
    QCOMPARE(tip->size(), QSize(165, 46));
    auto* text = tip->findChild<QLabel*>(QStringLiteral("errorTipsLabel"));
    auto* icon = tip->findChild<QLabel*>(QStringLiteral("errorIconLabel"));
    QVERIFY(text && icon);
    QCOMPARE(text->text(), QStringLiteral("请输入有效QX号"));
    QVERIFY(!icon->pixmap().isNull());
}

QTEST_MAIN(TestTipForm)
#include "tst_tipform.moc"
