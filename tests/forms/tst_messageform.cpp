// The update prompt: one window per process, its pages, "不再提示" per version, the download page.

#include "core/assistant_logic.h"
#include "core/deploy_config.h"
#include "core/setting_keys.h"
#include "core/settings_store.h"
#include "forms/qmessageform.h"
#include "forms/window_hooks.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Stands in for the browser: it receives the URLs that QDesktopServices hands over, in the order
// they come. Qt calls `openUrl` by its name, so it must stay a slot with exactly this name and
// signature.
class UrlCatcher : public QObject {
    Q_OBJECT

public slots:
    void openUrl(const QUrl& url) { urls.append(url); }

public:
    // Every URL received, oldest first. The download test expects exactly two, one per offer page.
    QList<QUrl> urls;
};

// All the test functions share one process-wide prompt window. The first one asserts that no
// prompt exists yet, so it must stay ahead of any test that shows the prompt.
class TestMessageForm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void onePromptReusedAcrossPages();
    void buttonsHideWithoutClosing_data();
    void buttonsHideWithoutClosing();
    void notNoticeSuppressesOnlyThatVersion();
    void hostileVersionTextWritesNothing_data();
    void hostileVersionTextWritesNothing();
    void downloadOpensDeploymentPage();

private:
    // Its path becomes APPDATA. The directory is removed when the test object is destroyed.
    QTemporaryDir m_appData;
};

void TestMessageForm::initTestCase() {
    QVERIFY(m_appData.isValid());
    // This is set here, before any test reads or writes a setting.
    qputenv("APPDATA", m_appData.path().toUtf8());
}

void TestMessageForm::onePromptReusedAcrossPages() {
    // Precondition: no earlier test in this process may have shown the prompt.
    QVERIFY(!QMessageForm::instance());
    ShowUpdatePrompt(QMessageForm::kPageAutomaticOffer);
    QPointer<QMessageForm> first = QMessageForm::instance();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QCOMPARE(first->currentPage(), 0);
    QCOMPARE(first->size(), QSize(340, 204));
    QCOMPARE(first->windowTitle(), QStringLiteral("QX弹幕助手－提示"));

    auto* check = first->findChild<QCheckBox*>(QStringLiteral("notNoticeCheck"));
    QVERIFY(check);
    check->setChecked(true);
    // This only hides the window. The QPointer therefore stays non-null, and the same object is
    // expected again below.
    first->closeDialog();
    QVERIFY(!first->isVisible());

    // A check from the menu reuses the same window, its check box as it was left.
    QCOMPARE(QMessageForm::showPrompt(QMessageForm::kPageRequestedOffer), first.data());
    QCOMPARE(first->currentPage(), 1);
    QVERIFY(first->isVisible());
    QVERIFY(check->isChecked());
    QCOMPARE(QMessageForm::showPrompt(QMessageForm::kPageUpToDate), first.data());
    QCOMPARE(first->currentPage(), 2);
    // The check box is cleared because the window, and its check state, live on into the following
    // tests.
    check->setChecked(false);
}

void TestMessageForm::buttonsHideWithoutClosing_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    // Each row gives a page index and the objectName of one button on that page. Indices 0, 1 and
    // 2 match the automatic, requested and up-to-date pages, as the first test showed.
    QTest::newRow("cancel, automatic") << 0 << "cancelBtnCheck";
    QTest::newRow("cancel, requested") << 1 << "cancelBtnShow";
    QTest::newRow("ok, up to date") << 2 << "btnOk";
    QTest::newRow("title bar close") << 1 << "pushButtonClose";
}

void TestMessageForm::buttonsHideWithoutClosing() {
    QFETCH(int, page);
    QFETCH(QString, button);
    QPointer<QMessageForm> prompt = QMessageForm::showPrompt(page);
    auto* b = prompt->findChild<QPushButton*>(button);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(!prompt->isVisible());
    // Runs any pending deleteLater now. If a click had scheduled deletion, the QPointer would
    // become null and the next check would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(prompt);  // only ever hidden
    QCOMPARE(QMessageForm::instance(), prompt.data());
}

void TestMessageForm::notNoticeSuppressesOnlyThatVersion() {
    AssistantLogic::Instance()->SetNewestVersion("1.3.0");
    QMessageForm* prompt = QMessageForm::showPrompt(QMessageForm::kPageAutomaticOffer);
    auto* check = prompt->findChild<QCheckBox*>(QStringLiteral("notNoticeCheck"));
    QVERIFY(check);

    check->setChecked(true);
    // The version text itself is the settings key. Checking the box stores "1" under it, and
    // unchecking stores "0".
    QCOMPARE(ReadSetting(QStringLiteral("1.3.0")), QStringLiteral("1"));
    QVERIFY(isVersionSuppressed(QStringLiteral("1.3.0")));
    QVERIFY(!isVersionSuppressed(QStringLiteral("1.4.0")));

    check->setChecked(false);
    QCOMPARE(ReadSetting(QStringLiteral("1.3.0")), QStringLiteral("0"));
    QVERIFY(!isVersionSuppressed(QStringLiteral("1.3.0")));
    // The prompt is hidden, not closed, so the single instance is kept for later tests.
    prompt->hide();
}

void TestMessageForm::hostileVersionTextWritesNothing_data() {
    // Each row is a version text that must not be accepted as a settings key: an existing key, an
    // empty text, an embedded line break, a section header, or an equals sign.
    QTest::addColumn<QString>("version");
    QTest::newRow("a setting's key") << "bk_color";
    QTest::newRow("empty") << "";
    QTest::newRow("line break") << "1.3\nbk_color=1";
    QTest::newRow("section") << "[assistant_setting]";
    QTest::newRow("equals") << "1=2";
}

void TestMessageForm::hostileVersionTextWritesNothing() {
    QFETCH(QString, version);
    QVERIFY(!IsVersionSettingKey(version));
    // Sets a known value first, so that any write reaching bk_color through the check box would
    // show up in the comparison below.
    WriteSetting(QStringLiteral("bk_color"), QStringLiteral("0"));
    const QString fileBefore = ReadSetting(QStringLiteral("bk_color"));
    AssistantLogic::Instance()->SetNewestVersion(version.toStdString());
    QMessageForm* prompt = QMessageForm::showPrompt(QMessageForm::kPageAutomaticOffer);
    auto* check = prompt->findChild<QCheckBox*>(QStringLiteral("notNoticeCheck"));
    QVERIFY(check);
    check->setChecked(true);
    check->setChecked(false);
    QCOMPARE(ReadSetting(QStringLiteral("bk_color")), fileBefore);
    prompt->hide();
    // For contrast, an ordinary version text with a suffix is accepted as a key.
    QVERIFY(IsVersionSettingKey(QStringLiteral("2.0.1-beta")));
}

void TestMessageForm::downloadOpensDeploymentPage() {
    UrlCatcher catcher;
    // Both schemes are routed to the catcher, so no real browser opens while the test runs.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "openUrl");
    // Only pages 0 and 1 carry a download button. Each click must hide the prompt and hand over
    // one URL.
    for (int page : {0, 1}) {
        QMessageForm* prompt = QMessageForm::showPrompt(page);
        const char* name = page == 0 ? "downloadNewVersionCheck" : "downloadNewVersionShow";
        auto* button = prompt->findChild<QPushButton*>(QLatin1String(name));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!prompt->isVisible());
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(catcher.urls.size(), 2);
    // Both clicks go to the same page, so checking the first URL against the deployment's download
    // page is enough.
    QCOMPARE(catcher.urls.first(), QUrl(QString::fromStdString(Deploy().download_page)));
}

QTEST_MAIN(TestMessageForm)
#include "tst_messageform.moc"
