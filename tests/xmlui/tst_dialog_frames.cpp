// The dialog frames: frame set-up, the resize table, dragging, and the close hook.

#include "xmlui/frameless_dialog.h"
#include "xmlui/simple_dialog.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

namespace {

// Builds an event carrying both the widget-local position, mapped from the global one, and the
// global position, and delivers it synchronously, so its effect can be checked as soon as the call
// returns.
void sendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
               QPoint global) {
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Press on target, move the pointer by delta in two steps, release.
void drag(QWidget* target, Qt::MouseButton button, QPoint delta) {
    // The press lands 5,5 into the target, which lies inside both the label and the button
    // geometries used by the dragging test.
    const QPoint start = target->mapToGlobal(QPoint(5, 5));
    sendMouse(target, QEvent::MouseButtonPress, button, button, start);
    // Moves carry no button of their own, only the held mask, as real moves do; with the delta
    // used in the test, the halfway step is (15,10).
    sendMouse(target, QEvent::MouseMove, Qt::NoButton, button, start + delta / 2);
    sendMouse(target, QEvent::MouseMove, Qt::NoButton, button, start + delta);
    // The release names the button that was let go and leaves no buttons held.
    sendMouse(target, QEvent::MouseButtonRelease, button, Qt::NoButton, start + delta);
}

// Overrides closeDialog to count its calls instead of closing, so the test can see that the close
// button goes through this hook.
class KeepOpenDialog : public QUI::QSimpleDialog {
public:
    KeepOpenDialog() : QSimpleDialog(nullptr, QStringLiteral("标题")) {}
    int closeRequests = 0;
    void closeDialog() override { ++closeRequests; }
};

}  // namespace

class TestDialogFrames : public QObject {
    Q_OBJECT

private slots:
    void resizeTable() {
        QUI::QSimpleDialog dialog(nullptr, QStringLiteral("QX直播弹幕助手"));
        dialog.initFrame(QString(), QString());
        // At 330×162 the expected geometries follow: the close button sits at 330 − 5 − 32 = 293,
        // the minimise button 32 to its left at 261, and the client area is inset 5 at the sides
        // and bottom and 37 at the top, giving 320 × (162 − 37 − 5) = 120.
        dialog.resize(330, 162);
        dialog.show();  // a hidden window gets its resize event when shown
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* close = dialog.findChild<QPushButton*>(QStringLiteral("pushButtonClose"));
        auto* mini = dialog.findChild<QPushButton*>(QStringLiteral("pushButtonMini"));
        auto* caption = dialog.findChild<QLabel*>(QStringLiteral("captionTitle"));
        auto* fill = dialog.findChild<QWidget*>(QStringLiteral("FillWidget"));
        QVERIFY(close && mini && caption && fill);
        QCOMPARE(close->geometry(), QRect(293, 5, 32, 32));
        QCOMPARE(mini->geometry(), QRect(261, 5, 32, 32));
        QCOMPARE(dialog.clientArea()->geometry(), QRect(5, 37, 320, 120));
        QCOMPARE(caption->geometry(), QRect(37, 6, 330, 30));
        QCOMPARE(caption->text(), QStringLiteral("QX直播弹幕助手"));
        QCOMPARE(fill->geometry(), QRect(0, 0, 330, 162));
        // With empty style strings the fill widget gets the default framed background, and no
        // second layer is created.
        QVERIFY(fill->styleSheet().contains(QStringLiteral("blue_box_bg.png) 37 20 9 20")));
        QVERIFY(!dialog.findChild<QWidget*>(QStringLiteral("secondBg")));
        // The exact text is compared, including the "\r\n" separators between the normal, hover
        // and pressed rules.
        QCOMPARE(close->styleSheet(),
                 QStringLiteral("QPushButton#pushButtonClose{ border-image: "
                                "url(:/common/btn_close_normal.png); } \r\n"
                                "QPushButton#pushButtonClose:hover{ border-image: "
                                "url(:/common/btn_close_hover.png); } \r\n"
                                "QPushButton#pushButtonClose:pressed{ border-image: "
                                "url(:/common/btn_close_click.png); } \r\n"));
    }

    void givenBackgroundStyles() {
        QUI::QSimpleDialog plain(nullptr, QString());
        // A given first style is used verbatim on the fill widget; with no second style there is
        // no secondBg.
        plain.initFrame(QStringLiteral("QWidget{background:red;}"), QString());
        QCOMPARE(plain.findChild<QWidget*>(QStringLiteral("FillWidget"))->styleSheet(),
                 QStringLiteral("QWidget{background:red;}"));
        QVERIFY(!plain.findChild<QWidget*>(QStringLiteral("secondBg")));

        QUI::QSimpleDialog twoLayers(nullptr, QString());
        twoLayers.initFrame(QStringLiteral("QWidget{background:red;}"),
                            QStringLiteral("QWidget{background:blue;}"));
        // secondBg is expected 5 px in from every edge, so 200×100 gives 5,5,190,90; the show is
        // needed for the resize that lays it out.
        twoLayers.resize(200, 100);
        twoLayers.show();
        QVERIFY(QTest::qWaitForWindowExposed(&twoLayers));
        auto* second = twoLayers.findChild<QWidget*>(QStringLiteral("secondBg"));
        QVERIFY(second);
        QCOMPARE(second->geometry(), QRect(5, 5, 190, 90));
    }

    void dragging_data() {
        QTest::addColumn<QString>("start");  // "label", "button" or "background"
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("moves");
        QTest::newRow("left on label") << "label" << int(Qt::LeftButton) << true;
        QTest::newRow("left on background") << "background" << int(Qt::LeftButton) << true;
        QTest::newRow("right on background") << "background" << int(Qt::RightButton) << false;
        // A left drag that starts on a push button must leave the window where it was.
        QTest::newRow("left on push button") << "button" << int(Qt::LeftButton) << false;
    }

    void dragging() {
        QFETCH(QString, start);
        QFETCH(int, button);
        QFETCH(bool, moves);
        QUI::QFramelessDialog dialog;
        // The frameless hint is present from construction; initFrame is not called in this test.
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        dialog.resize(200, 120);
        auto* label = new QLabel(QStringLiteral("drag me"), &dialog);
        label->setGeometry(10, 10, 80, 20);
        auto* push = new QPushButton(QStringLiteral("ok"), &dialog);
        push->setGeometry(10, 60, 80, 26);
        dialog.move(100, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint before = dialog.pos();
        QWidget* target = start == QLatin1String("label")    ? static_cast<QWidget*>(label)
                          : start == QLatin1String("button") ? static_cast<QWidget*>(push)
                                                             : static_cast<QWidget*>(&dialog);
        drag(target, Qt::MouseButton(button), QPoint(30, 20));
        // A drag that moves the window must move it by exactly the pointer's delta.
        QCOMPARE(dialog.pos(), moves ? before + QPoint(30, 20) : before);
    }

    void closeButtonCallsTheHook() {
        KeepOpenDialog dialog;
        dialog.initFrame(QString(), QString());
        dialog.resize(200, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The click reaches the overridden hook exactly once, and because the hook does not close,
        // the dialog stays visible.
        dialog.findChild<QPushButton*>(QStringLiteral("pushButtonClose"))->click();
        QCOMPARE(dialog.closeRequests, 1);
        QVERIFY(dialog.isVisible());

        QUI::QSimpleDialog plain(nullptr, QString());
        plain.initFrame(QString(), QString());
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        plain.findChild<QPushButton*>(QStringLiteral("pushButtonClose"))->click();
        // Without an override, the same click hides the dialog.
        QVERIFY(!plain.isVisible());
    }
};

// QTEST_MAIN creates the QApplication that widgets need, which the GUI-less main used by the other
// tests does not.
QTEST_MAIN(TestDialogFrames)
#include "tst_dialog_frames.moc"
