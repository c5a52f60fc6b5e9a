// The hot-key editor, the clicked, movie and photo labels, and the leading-zero validator.

#include "tests/xmlui/log_capture.h"
#include "xmlui/clicked_label.h"
#include "xmlui/elided_label.h"
#include "xmlui/hotkey_line_edit.h"
#include "xmlui/input_validator.h"
#include "xmlui/movie_label.h"
#include "xmlui/photo_label.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QMovie>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The event is sent straight to the widget with no focus needed; sendEvent is synchronous, so an
// event on the stack is enough.
void sendKey(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(type, key, modifiers);
    QApplication::sendEvent(target, &event);
}

// button is the one that changes, and held is the set down after the event: a press passes b
// twice, a release passes b and NoButton.
void sendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
               QPoint local) {
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace

class TestSmallWidgets : public QObject {
    Q_OBJECT

private:
    // Created once for the whole test object and read only by movieLabel, which uses it to see
    // what QMovieLabel logs.
    std::unique_ptr<LogCapture> m_log;

private slots:
    void initTestCase() { m_log = std::make_unique<LogCapture>(); }

    // Each row presses the keys in order with the modifiers held at that moment, then releases
    // the last one.
    void hotKeySequences_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QList<int>>("modifiers");
        QTest::addColumn<QString>("display");
        QTest::addColumn<int>("modifierWord");
        QTest::addColumn<int>("keyWord");
        // The modifiers column is QList<int>, so the flags are stored as plain ints and turned
        // back into KeyboardModifiers when sent.
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        const int alt = Qt::AltModifier;
        // The rows show the modifier word as a sum of Shift 1, Ctrl 2 and Alt 4: Ctrl+Shift gives
        // 3, Alt alone gives 4.
        QTest::newRow("Ctrl+Shift+F1")
            << QList<int>{Qt::Key_Control, Qt::Key_Shift, Qt::Key_F1}
            << QList<int>{ctrl, ctrl | shift, ctrl | shift} << "Ctrl+Shift+F1" << 3 << 112;
        QTest::newRow("Alt+A") << QList<int>{Qt::Key_Alt, Qt::Key_A} << QList<int>{alt, alt}
                               << "Alt+A" << 4 << 65;
        // With no modifier the text is the same as the empty row of setHotKey_data, yet key word
        // 13 is still recorded.
        QTest::newRow("Enter alone")
            << QList<int>{Qt::Key_Return} << QList<int>{0} << "无" << 0 << 13;
        // The keypad flag on Enter does not count toward the modifier word: only Ctrl's 2 is kept,
        // and the key word is 13, as for Return.
        QTest::newRow("Ctrl+Enter")
            << QList<int>{Qt::Key_Control, Qt::Key_Enter}
            << QList<int>{ctrl, ctrl | int(Qt::KeypadModifier)} << "Ctrl+回车" << 2 << 13;
        // Key word 220 has no entry in the name table (see keyNameTable), so the text ends right
        // after the modifier.
        QTest::newRow("Shift+backslash has no name")
            << QList<int>{Qt::Key_Shift, Qt::Key_Bar} << QList<int>{shift, shift} << "Shift+" << 1
            << 220;
        // Backspace after a key clears both words to 0 and shows the empty text.
        QTest::newRow("Backspace clears")
            << QList<int>{Qt::Key_F5, Qt::Key_Backspace} << QList<int>{0, 0} << "无" << 0 << 0;
        // Delete clears too, even after a Ctrl combination.
        QTest::newRow("Delete clears")
            << QList<int>{Qt::Key_A, Qt::Key_Delete} << QList<int>{ctrl, 0} << "无" << 0 << 0;
        // The keypad flag alone gives modifier word 0 but picks the keypad name and key word 99.
        QTest::newRow("keypad digit")
            << QList<int>{Qt::Key_3} << QList<int>{int(Qt::KeypadModifier)} << "小键盘3" << 0 << 99;
        QTest::newRow("punctuation") << QList<int>{Qt::Key_Alt, Qt::Key_Semicolon}
                                     << QList<int>{alt, alt} << "Alt+;" << 4 << 186;
    }

    void hotKeySequences() {
        QFETCH(QList<int>, keys);
        QFETCH(QList<int>, modifiers);
        QFETCH(QString, display);
        QFETCH(int, modifierWord);
        QFETCH(int, keyWord);
        QUI::QHotKeyLineEdit editor;
        // modifiers[i] is the state with key i down, so a modifier key is sent with its own flag
        // already set.
        for (int i = 0; i < keys.size(); ++i) {
            sendKey(&editor, QEvent::KeyPress, keys[i], Qt::KeyboardModifiers(modifiers[i]));
        }
        // The hot key is checked after releasing the last key, using the modifiers still held at
        // that moment.
        sendKey(&editor, QEvent::KeyRelease, keys.last(), Qt::KeyboardModifiers(modifiers.last()));
        QCOMPARE(editor.text(), display);
        QCOMPARE(int(editor.hotKey().first), modifierWord);
        QCOMPARE(int(editor.hotKey().second), keyWord);
    }

    // A lone modifier press and release leaves the shown text and stored key as they were.
    void modifierAloneChangesNothingShown() {
        QUI::QHotKeyLineEdit editor;
        editor.setHotKey(2, 65);
        QCOMPARE(editor.text(), QStringLiteral("Ctrl+A"));
        sendKey(&editor, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        sendKey(&editor, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QCOMPARE(editor.text(), QStringLiteral("Ctrl+A"));
        QCOMPARE(int(editor.hotKey().second), 65);
        // typed characters never enter the text
        QTest::keyClicks(&editor, QStringLiteral("xy"));
        QVERIFY(!editor.text().contains(QLatin1Char('x')));
    }

    // The same words as the sequence rows, set directly: 6 is Ctrl 2 plus Alt 4.
    void setHotKey_data() {
        QTest::addColumn<int>("modifierWord");
        QTest::addColumn<int>("keyWord");
        QTest::addColumn<QString>("display");
        QTest::newRow("none") << 0 << 0 << "无";
        QTest::newRow("Ctrl+Alt+A") << 6 << 65 << "Ctrl+Alt+A";
        QTest::newRow("Shift+F12") << 1 << 123 << "Shift+F12";
        // As with the key sequence, Enter alone keeps key word 13 but shows the empty text.
        QTest::newRow("Enter alone") << 0 << 13 << "无";
    }

    void setHotKey() {
        QFETCH(int, modifierWord);
        QFETCH(int, keyWord);
        QFETCH(QString, display);
        QUI::QHotKeyLineEdit editor;
        editor.setHotKey(quint16(modifierWord), quint16(keyWord));
        QCOMPARE(editor.text(), display);
        QCOMPARE(int(editor.hotKey().first), modifierWord);
        QCOMPARE(int(editor.hotKey().second), keyWord);
    }

    void keyNameTable() {
        const QMap<int, QString>& names = QUI::hotKeyNames();
        // The table has exactly 100 entries; 127 and 220 have none.
        QCOMPARE(names.size(), 100);
        QCOMPARE(names.value(13), QStringLiteral("回车"));
        QCOMPARE(names.value(43), QStringLiteral("\\"));
        QCOMPARE(names.value(105), QStringLiteral("小键盘9"));
        QCOMPARE(names.value(126), QStringLiteral("F15"));
        QVERIFY(!names.contains(127));
        QVERIFY(!names.contains(220));
    }

    // With bounds 10 and 45: "12" is in range; any leading zero, "0" included, is refused; empty
    // and "3" can still grow into a value in range; "50" is above 45; letters are refused.
    void validator_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        QTest::newRow("12") << "12" << int(QValidator::Acceptable);
        QTest::newRow("012") << "012" << int(QValidator::Invalid);
        QTest::newRow("0") << "0" << int(QValidator::Invalid);
        QTest::newRow("empty") << "" << int(QValidator::Intermediate);
        QTest::newRow("above top") << "50" << int(QValidator::Invalid);
        QTest::newRow("on the way") << "3" << int(QValidator::Intermediate);
        QTest::newRow("letters") << "a1" << int(QValidator::Invalid);
    }

    void validator() {
        QFETCH(QString, text);
        QFETCH(int, state);
        QInputValidator validator(10, 45);
        // validate takes the position by reference, so it needs a variable; the checks only look
        // at the returned state.
        int pos = 0;
        QCOMPARE(int(validator.validate(text, pos)), state);
    }

    // Each row holds the mouse moves made while the button is down, the button, and how many
    // clicked signals are expected.
    void clickedLabel_data() {
        QTest::addColumn<QList<QPoint>>("moves");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("clicks");
        QTest::newRow("plain click") << QList<QPoint>{} << int(Qt::LeftButton) << 1;
        // x 200 lies outside the 100 px wide label, so the release lands outside and no click is
        // sent.
        QTest::newRow("released outside") << QList<QPoint>{{200, 5}} << int(Qt::LeftButton) << 0;
        QTest::newRow("dragged back inside")
            << QList<QPoint>{{200, 5}, {10, 10}} << int(Qt::LeftButton) << 1;
        // Only the left button clicks.
        QTest::newRow("right button") << QList<QPoint>{} << int(Qt::RightButton) << 0;
    }

    void clickedLabel() {
        QFETCH(QList<QPoint>, moves);
        QFETCH(int, button);
        QFETCH(int, clicks);
        QUI::QClickedLabel label;
        // The size has to be set so that x 200 falls outside the label.
        label.resize(100, 30);
        QSignalSpy spy(&label, &QUI::QClickedLabel::clicked);
        const auto b = Qt::MouseButton(button);
        sendMouse(&label, QEvent::MouseButtonPress, b, b, QPoint(5, 5));
        QPoint last(5, 5);
        for (const QPoint& p : moves) {
            sendMouse(&label, QEvent::MouseMove, Qt::NoButton, b, p);
            last = p;
        }
        // The release happens where the last move ended, inside at (5, 5) when there were no
        // moves.
        sendMouse(&label, QEvent::MouseButtonRelease, b, Qt::NoButton, last);
        QCOMPARE(spy.count(), clicks);
    }

    // Cut to the width it gets, with the whole text as tooltip; it keeps asking for the whole
    // width, so it grows back when the row has room again.
    void elidedLabel() {
        QUI::QElidedLabel label;
        label.setText(QStringLiteral("plain"));  // not given a text of its own: a plain label
        label.resize(5, 20);
        QCOMPARE(label.text(), QStringLiteral("plain"));

        label.show();  // a hidden widget hears of its size only when shown
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        const QString full = QString::fromUtf8("一二三四五六七");
        label.setFullText(full);
        // The widest hint once the full text is set, at least the text's own advance; all later
        // cases are measured from it.
        const int whole = label.sizeHint().width();
        QVERIFY(whole >= label.fontMetrics().horizontalAdvance(full));
        // The minimum hint is well under the full width, so a layout can squeeze the label.
        QVERIFY(label.minimumSizeHint().width() < whole / 2);
        struct Case {
            int width;
            bool cut;
        };
        // Worked cases: exactly the full width and twice it leave the text whole; half the width
        // and 1 px must cut it.
        const Case cases[] = {{whole, false}, {whole / 2, true}, {whole * 2, false}, {1, true}};
        for (const Case& c : cases) {
            label.resize(c.width, 20);
            const QString what = QString::number(c.width) + QStringLiteral(": ") + label.text();
            QVERIFY2((label.text() != full) == c.cut, qPrintable(what));
            QVERIFY2(label.toolTip() == (c.cut ? full : QString()), qPrintable(what));
            // At 1 px only the cut and the tooltip are checked; the width and trailing ellipsis
            // check runs for the other cut case.
            if (c.cut && c.width > 1)
                QVERIFY2(label.fontMetrics().horizontalAdvance(label.text()) <= c.width &&
                             label.text().endsWith(QChar(0x2026)),
                         qPrintable(what));
            // The size hint does not follow the current width, which is how the label grows back.
            QCOMPARE(label.sizeHint().width(), whole);
        }
    }

    void movieLabel() {
        QUI::QMovieLabel label;
        // Earlier log output is dropped so the next take() holds only what this load wrote.
        m_log->take();
        label.setPixmapAndMovie(QStringLiteral(":/assistant/loading.png"),
                                QStringLiteral(":/assistant/missing.gif"));
        // When the movie file does not exist, the still pixmap is shown anyway at its 38x38 size.
        QVERIFY(m_log->take().contains(QStringLiteral("m_movie=0")));
        QCOMPARE(label.pixmap().size(), QSize(38, 38));
        QVERIFY(!label.movie() || label.movie()->state() != QMovie::Running);

        QUI::QMovieLabel playing;
        // With autoplay off the movie is loaded but left NotRunning; turning autoplay on starts it
        // at once.
        playing.setAutoPlay(false);
        playing.setPixmapAndMovie(QStringLiteral(":/assistant/loading.png"),
                                  QStringLiteral(":/assistant/loading.gif"));
        QVERIFY(m_log->take().contains(QStringLiteral("m_movie=1")));
        QCOMPARE(playing.movie()->state(), QMovie::NotRunning);
        playing.setAutoPlay(true);
        QCOMPARE(playing.movie()->state(), QMovie::Running);
        // More than one frame shows a real animation was loaded, not just the still image.
        QVERIFY(playing.movie()->frameCount() > 1);
    }

    void photoLabel() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.png"));
        // A 2:1 image, so the two scaling modes give different sizes.
        QImage big(200, 100, QImage::Format_RGB32);
        big.fill(Qt::red);
        QVERIFY(big.save(path));

        QUI::QPhotoLabel label;
        label.resize(50, 50);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        // The caption label covers the whole photo label.
        QCOMPARE(label.captionLabel()->geometry(), QRect(0, 0, 50, 50));
        label.setPhoto(path);
        // By default the image is stretched to 50x50; without stretch it keeps 2:1 and becomes
        // 50x25.
        QCOMPARE(label.pixmap().size(), QSize(50, 50));  // stretched
        label.setStretch(false);
        label.setPhoto(path);
        QCOMPARE(label.pixmap().size(), QSize(50, 25));  // shrunk, aspect kept

        QSignalSpy ready(&label, &QUI::QPhotoLabel::pixmapReady);
        label.setPhotoUrl(QStringLiteral("http://example/a.png"));
        // A finished download for a URL other than the one last requested is ignored; the matching
        // one below emits pixmapReady once.
        label.OnDownLoadPhotoFinish(0, QStringLiteral("http://example/other.png"), path);
        QCOMPARE(ready.count(), 0);
        label.OnDownLoadPhotoFinish(7, QStringLiteral("http://example/a.png"), path);
        QCOMPARE(ready.count(), 1);

        QSignalSpy clicked(&label, &QUI::QPhotoLabel::clicked);
        // A release alone is enough to click, but only after setClickable(true), which also sets
        // the pointing-hand cursor.
        sendMouse(&label, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(3, 3));
        QCOMPARE(clicked.count(), 0);
        label.setClickable(true);
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
        sendMouse(&label, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(3, 3));
        QCOMPARE(clicked.count(), 1);
    }
};

QTEST_MAIN(TestSmallWidgets)
#include "tst_small_widgets.moc"
