// The login window offscreen against qxsim: a number that is no account, a host who is not live,
// a locked room, and a live host whose join opens the overlay.
#include "forms/link_light.h"
#include "forms/qloginform.h"
#include "forms/qmainform.h"
#include "tests/forms/quiet_profile.h"
#include "tests/support/sim_process.h"
#include "web/login_flow.h"
#include "web/network_proxy.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestLoginForm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(UseQuietProfile(m_appdata));
        // The deployment file must exist before the first service reads it.
        QVERIFY2(m_sim.start({QStringLiteral("--rate"), QStringLiteral("20")}),
                 qPrintable(m_sim.errorString()));
        m_form = new QLoginForm;
        m_form->show();
        m_input = m_form->findChild<QLineEdit*>(QStringLiteral("inputText"));
        m_ok = m_form->findChild<QPushButton*>(QStringLiteral("btnOk"));
        m_offlive = m_form->findChild<QLabel*>(QStringLiteral("offliveLabel"));
        QVERIFY(m_input && m_ok && m_offlive);
        // Let the chat link finish its key exchange and join first: a lookup made while it is
        // still joining is made again once it has, and the doubled answers would reach the next
        // case.
        QTRY_VERIFY_WITH_TIMEOUT(NetworkProxy::Instance()->IsConnected(), 30000);
        QTest::qWait(1500);
    }

    void typingRules() {
        QVERIFY(!m_ok->isEnabled());
        QTest::keyClicks(m_input, QStringLiteral("12ab3"));
        QCOMPARE(m_input->text(), QStringLiteral("123"));  // letters cannot be typed
        QVERIFY(m_ok->isEnabled());
        m_input->clear();
        QVERIFY(!m_ok->isEnabled());
        QCOMPARE(m_input->placeholderText(), QString::fromUtf8("请输入主播QX号"));
        m_input->setText(QStringLiteral("0"));
        m_ok->click();
        QCOMPARE(m_form->currentPage(), int(QLoginForm::InputPage));  // 0 starts nothing
    }

    void outcomes_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("status");
        QTest::newRow("not an account")
            << QStringLiteral("99999") << int(QLoginForm::InputPage) << QString();
        QTest::newRow("not live") << QStringLiteral("10002") << int(QLoginForm::ResultPage)
                                  << QString::fromUtf8("不在麦上");
        QTest::newRow("locked") << QStringLiteral("10003") << int(QLoginForm::ResultPage)
                                << QString::fromUtf8("直播间已加密");
    }
    void outcomes() {
        QFETCH(QString, number);
        QFETCH(int, page);
        QFETCH(QString, status);
        m_offlive->clear();
        m_input->setText(number);
        m_ok->click();
        QCOMPARE(m_form->currentPage(), int(QLoginForm::WaitingPage));
        if (status.isEmpty()) {
            // The error tip: back on the input page, "开启" off until the text changes.
            QTRY_VERIFY_WITH_TIMEOUT(!m_ok->isEnabled(), 30000);
            QCOMPARE(m_form->currentPage(), page);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_offlive->text(), status, 30000);
            QTRY_COMPARE_WITH_TIMEOUT(m_form->currentPage(), page, 30000);
            auto* search = m_form->findChild<QLabel*>(QStringLiteral("searchResultLabel"));
            QCOMPARE(search->text(), QStringLiteral("QX号%1搜索结果").arg(number));
        }
        QVERIFY(m_form->isVisible());
        QVERIFY(!m_form->overlay());
    }

    void liveHostOpensTheOverlay() {
        m_input->setText(QStringLiteral("10001"));
        m_ok->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_form->overlay() != nullptr, 30000);
        QVERIFY(m_form->overlay()->isVisible());
        QVERIFY(!m_form->isVisible());
        // The room's traffic reaches the overlay.
        QTRY_VERIFY_WITH_TIMEOUT(m_form->overlay()->chatLinesWritten() > 0, 30000);
        // The light's tip tells when the link came up, though the first join's state change
        // came before the overlay existed.
        LinkLight* light = m_form->overlay()->linkLight();
        QVERIFY(light);
        QVERIFY2(light->tipText().contains(QStringLiteral("连接时间：")),
                 qPrintable(light->tipText()));
        QVERIFY(light->tipText().contains(QStringLiteral("本次重连次数：0")));

        // A rejoin keeps what the host arranged: a hidden overlay with its gift pane split off
        // stays hidden and split, and the login window stays away.
        QMainForm* overlay = m_form->overlay();
        overlay->_onSplitGiftMessageChecked(true);
        overlay->runMenuCommand(QStringLiteral("HIDE_MAIN_WINDOW"));
        QVERIFY(!overlay->isVisible());
        auto* flow = m_form->findChild<LoginFlow*>();
        QVERIFY(flow);
        QSignalSpy rejoined(flow, &LoginFlow::rejoined);
        QSignalSpy joined(flow, &LoginFlow::joinAccepted);
        NetworkProxy::Instance()->Reconnect(1, 0, 0, false);  // a new connection replaces the old
        QTRY_VERIFY_WITH_TIMEOUT(rejoined.count() == 1, 30000);
        QCOMPARE(joined.count(), 0);
        QCOMPARE(m_form->overlay(), overlay);
        QVERIFY(!overlay->isVisible());
        QVERIFY(overlay->isSplit());
        QVERIFY(!m_form->isVisible());
        QVERIFY2(light->tipText().contains(QStringLiteral("本次重连次数：1")),
                 qPrintable(light->tipText()));
        QVERIFY(light->tipText().contains(QStringLiteral("连接时间：")));

        // Logout brings the login window back on its input page and deletes the overlay.
        m_form->overlay()->runMenuCommand(QStringLiteral("LOGOUT_ROOM"));
        QTRY_VERIFY_WITH_TIMEOUT(m_form->overlay() == nullptr, 30000);
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_form->currentPage(), int(QLoginForm::InputPage));
    }

    // The next session starts its own count: the reconnects of the last one stay with it.
    void nextSessionCountsAfresh() {
        m_input->setText(QStringLiteral("10001"));
        m_ok->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_form->overlay() != nullptr, 30000);
        const QString tip = m_form->overlay()->linkLight()->tipText();
        QVERIFY2(tip.contains(QStringLiteral("本次重连次数：0")), qPrintable(tip));
        QVERIFY(tip.contains(QStringLiteral("连接时间：")));
        m_form->overlay()->runMenuCommand(QStringLiteral("LOGOUT_ROOM"));
        QTRY_VERIFY_WITH_TIMEOUT(m_form->overlay() == nullptr, 30000);
    }

    void cleanupTestCase() { delete m_form; }

private:
    QTemporaryDir m_appdata;
    SimProcess m_sim;
    QLoginForm* m_form = nullptr;
    QLineEdit* m_input = nullptr;
    QPushButton* m_ok = nullptr;
    QLabel* m_offlive = nullptr;
};

QTEST_MAIN(TestLoginForm)
#include "tst_login_form.moc"
