/*
 * Tests QRichTextEdit as a display-only chat view. init gives every test a fresh, shown 420 x 300
 * view and cleanup deletes it. addLine appends lines with animated emoticons, and tick moves the
 * fake clock and calls on_updateGif directly, so frame numbers read through frameOf depend only on
 * the test's own steps. The checks cover when animation runs (hidden, zero height, scrolled away),
 * the region repainted for a new frame, the scroll position on resize, input that becomes signals
 * without editing, hover and focus signals, hover tips, and the release of pool entries after
 * lines are removed or the view is cleared.
 */
#include "richview/cached_movie.h"
#include "richview/image_properties.h"
#include "richview/rich_text_edit.h"
#include "richview/text_image_object.h"
#include "tests/richview/ani_fixture.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

namespace {

// Collects what the viewport is asked to repaint.
class PaintRecorder : public QObject {
public:
    // Accumulates every painted region until a test resets it.
    QRegion painted;
    int paints = 0;

protected:
    // Returning false lets the viewport still paint; the filter only watches.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }
};

}  // namespace

class TestRichTextEdit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { QGifPool::setTickSource(nullptr); }
    void init();
    void cleanup();
    void hiddenOrFlatViewAdvancesNothing_data();
    void hiddenOrFlatViewAdvancesNothing();
    void offscreenParagraphsPause();
    void onlyChangedPicturesRepaint();
    void resizeKeepsTheBottom_data();
    void resizeKeepsTheBottom();
    void inputOnlyEmitsSignals();
    void ctrlWheelDoesNothing();
    void hoverAndFocusBecomeSignals();
    void removedEmoticonIsReleasedLater();
    void clearAllReleasesEverything();
    void hoverTip();

private:
    QString emoticon(const QString& name);
    void addLine(const QString& text, const QString& picture = {}, int copies = 1);
    int frameOf(const QString& name) const;
    void tick(quint32 ms = 150);

    QTemporaryDir m_dir;
    QRichTextEdit* m_view = nullptr;
};

void TestRichTextEdit::initTestCase() {
    QVERIFY(m_dir.isValid());
    QGifPool::setTickSource(&FakeTick);
    // The event pointer types are registered so QSignalSpy can store the arguments of the view's
    // input signals.
    qRegisterMetaType<QKeyEvent*>();
    qRegisterMetaType<QMouseEvent*>();
    qRegisterMetaType<QContextMenuEvent*>();
}

void TestRichTextEdit::init() {
    m_view = new QRichTextEdit;
    m_view->resize(420, 300);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void TestRichTextEdit::cleanup() {
    delete m_view;
    m_view = nullptr;
}

QString TestRichTextEdit::emoticon(const QString& name) {
    const QString path = m_dir.filePath(name + QStringLiteral(".ani"));
    // Each name's file is written once, with 4 frames of 100 ms, and reused by later tests that
    // share m_dir.
    if (!QFile::exists(path)) {
        AniRecipe recipe;
        recipe.frames = 4;
        recipe.delays = {100, 100, 100, 100};
        WriteFile(m_dir.path(), name + QStringLiteral(".ani"), MakeAni(recipe));
    }
    return path;
}

void TestRichTextEdit::addLine(const QString& text, const QString& picture, int copies) {
    QRichTextCursor cursor = m_view->richCursor();
    cursor.movePosition(QTextCursor::End);
    // A newline goes only between lines, so the first line is the first block and each addLine
    // makes one block.
    if (!m_view->document()->isEmpty()) cursor.insertText(QStringLiteral("\n"));
    cursor.insertText(text);
    // The picture name is both the pool key and the file's base name; an empty name adds no
    // picture.
    for (int i = 0; i < copies && !picture.isEmpty(); ++i)
        cursor.insertImage(picture, emoticon(picture));
}

int TestRichTextEdit::frameOf(const QString& name) const {
    const QCachedMovie* movie = m_view->gifPool()->movie(name);
    // -2 means no movie under that name, which keeps it apart from -1, a movie that has not moved
    // yet.
    return movie ? movie->currentFrameNumber() : -2;
}

void TestRichTextEdit::tick(quint32 ms) {
    FakeNow() += ms;
    // Calls the refresh slot directly instead of waiting for the view's timer.
    m_view->on_updateGif();
}

void TestRichTextEdit::hiddenOrFlatViewAdvancesNothing_data() {
    QTest::addColumn<bool>("hidden");
    QTest::newRow("hidden") << true;
    QTest::newRow("zero height") << false;
}

void TestRichTextEdit::hiddenOrFlatViewAdvancesNothing() {
    QFETCH(bool, hidden);
    addLine(QStringLiteral("hi "), QStringLiteral("smile"));
    if (hidden)
        m_view->hide();
    else
        m_view->resize(420, 0);
    // A hidden view does not even wake up for its refresh.
    QCOMPARE(m_view->isAnimating(), !hidden);
    tick();
    tick();
    // After two ticks of 150 ms the emoticon has still not left -1.
    QCOMPARE(frameOf(QStringLiteral("smile")), -1);
    m_view->show();
    m_view->resize(420, 300);
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    QVERIFY(m_view->isAnimating());
    tick();
    // Once the view is visible, the first tick moves the emoticon from -1 to frame 0.
    QCOMPARE(frameOf(QStringLiteral("smile")), 0);
}

// Emoticons scrolled out of view stop; scrolled back they go on.
void TestRichTextEdit::offscreenParagraphsPause() {
    addLine(QStringLiteral("first "), QStringLiteral("top"));
    // 120 plain lines push the first line out of view once the view is scrolled to the bottom.
    for (int i = 0; i < 120; ++i) addLine(QStringLiteral("line %1").arg(i));
    addLine(QStringLiteral("last "), QStringLiteral("bottom"));
    m_view->scrollToBottom();
    QVERIFY(m_view->verticalScrollBar()->value() > 0);
    tick();
    tick();
    QCOMPARE(frameOf(QStringLiteral("top")), -1);
    // bottom, in view, moved -1 to 0 to 1 over two ticks; top, out of view, never moved.
    QCOMPARE(frameOf(QStringLiteral("bottom")), 1);

    m_view->verticalScrollBar()->setValue(0);
    tick();
    QCOMPARE(frameOf(QStringLiteral("top")), 0);
    // After the scroll it is bottom that is out of view, so it stays on frame 1 while top resumes
    // at 0.
    QCOMPARE(frameOf(QStringLiteral("bottom")), 1);
}

// A new frame repaints the pictures that show it, not the view, and lays nothing out again; a
// paragraph with more than five animated pictures is repainted whole.
void TestRichTextEdit::onlyChangedPicturesRepaint() {
    addLine(QStringLiteral("a "), QStringLiteral("wink"));
    addLine(QStringLiteral("b "), QStringLiteral("wink"));
    // Seven copies are more than five, so this paragraph is repainted whole rather than picture by
    // picture.
    addLine(QStringLiteral("many "), QStringLiteral("row"), 7);
    // Lets pending layout and painting finish before anything is recorded.
    QApplication::processEvents();
    QAbstractTextDocumentLayout* layout = m_view->document()->documentLayout();
    const QRectF rowBlock = layout->blockBoundingRect(m_view->document()->lastBlock());
    PaintRecorder recorder;
    m_view->viewport()->installEventFilter(&recorder);
    // Any relayout would emit documentSizeChanged.
    QSignalSpy relayouts(layout, &QAbstractTextDocumentLayout::documentSizeChanged);

    tick();
    QApplication::processEvents();
    QVERIFY(recorder.paints > 0);
    // Both copies of "wink" (one per line) and nothing else of their lines...
    const QRect winkLines =
        recorder.painted.intersected(QRect(0, 0, 1000, qFloor(rowBlock.top()))).boundingRect();
    QVERIFY(!winkLines.isEmpty());
    QVERIFY(winkLines.left() > 5);     // not the text before them
    QVERIFY(winkLines.width() < 40);   // one picture wide
    QVERIFY(winkLines.height() > 30);  // both lines
    // ...and the line of seven whole, its text included.
    QVERIFY(recorder.painted.contains(
        QPoint(qRound(rowBlock.left()) + 3, qRound(rowBlock.center().y()))));
    QCOMPARE(relayouts.count(), 0);

    // Before the next delay has passed, nothing is repainted at all.
    recorder.painted = QRegion();
    recorder.paints = 0;
    // 10 ms is less than the 100 ms delay since the last advance, so no frame changes.
    tick(10);
    QApplication::processEvents();
    QCOMPARE(recorder.paints, 0);
    m_view->viewport()->removeEventFilter(&recorder);
}

void TestRichTextEdit::resizeKeepsTheBottom_data() {
    QTest::addColumn<bool>("atBottom");
    QTest::newRow("following the newest line") << true;
    QTest::newRow("scrolled up") << false;
}

void TestRichTextEdit::resizeKeepsTheBottom() {
    QFETCH(bool, atBottom);
    for (int i = 0; i < 150; ++i) addLine(QStringLiteral("line %1 with some words in it").arg(i));
    m_view->scrollToBottom();
    QScrollBar* bar = m_view->verticalScrollBar();
    // Scrolls up to a third of the range, away from the newest line.
    if (!atBottom) bar->setValue(bar->maximum() / 3);
    const int before = bar->value();
    // At the bottom every size must stay at the maximum. When scrolled up, the value is checked
    // only at width 420, where the text wraps as before; at 300 the lines wrap differently.
    for (const QSize size : {QSize(420, 200), QSize(300, 260), QSize(420, 300)}) {
        m_view->resize(size);
        QApplication::processEvents();
        if (atBottom)
            QCOMPARE(bar->value(), bar->maximum());
        else if (size.width() == 420)
            QCOMPARE(bar->value(), before);
    }
}

void TestRichTextEdit::inputOnlyEmitsSignals() {
    addLine(QStringLiteral("some text to drag across"));
    QSignalSpy keys(m_view, &QRichTextEdit::keyPress);
    QSignalSpy presses(m_view, &QRichTextEdit::mousePress);
    QSignalSpy releases(m_view, &QRichTextEdit::mouseRelease);
    QSignalSpy doubles(m_view, &QRichTextEdit::mouseDoubleClick);
    QSignalSpy menus(m_view, &QRichTextEdit::contextMenu);

    // Keys, a drag and a double click reach the view; afterwards the text is unchanged and nothing
    // is selected.
    QTest::keyClicks(m_view, QStringLiteral("abc"));
    QTest::keyClick(m_view, Qt::Key_A, Qt::ControlModifier);
    QWidget* viewport = m_view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(5, 8));
    QTest::mouseMove(viewport, QPoint(150, 8));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(150, 8));
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(20, 8));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10),
                           viewport->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(viewport, &menu);

    QCOMPARE(m_view->toPlainText(), QStringLiteral("some text to drag across"));
    QVERIFY(!m_view->textCursor().hasSelection());
    QVERIFY(keys.count() >= 4);  // the Ctrl key itself may come as a key of its own
    // The double click may or may not be preceded by a press and release of its own.
    QVERIFY(presses.count() >= 1);
    QVERIFY(releases.count() >= 1);
    QCOMPARE(doubles.count(), 1);
    QCOMPARE(menus.count(), 1);
    // The view accepts the context menu event after emitting its signal.
    QVERIFY(menu.isAccepted());
}

void TestRichTextEdit::ctrlWheelDoesNothing() {
    for (int i = 0; i < 100; ++i) addLine(QStringLiteral("line %1").arg(i));
    QScrollBar* bar = m_view->verticalScrollBar();
    bar->setValue(0);
    const QFont font = m_view->font();
    auto wheel = [&](Qt::KeyboardModifiers modifiers) {
        const QPointF at(50, 50);
        QWheelEvent event(at, m_view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_view->viewport(), &event);
        return event.isAccepted();
    };
    // A Ctrl wheel is accepted but neither scrolls nor changes the font.
    QVERIFY(wheel(Qt::ControlModifier));
    QCOMPARE(bar->value(), 0);
    QCOMPARE(m_view->font(), font);
    // A plain wheel notch of -120 scrolls down, so the view still scrolls on normal wheel events.
    wheel(Qt::NoModifier);
    QVERIFY(bar->value() > 0);
}

void TestRichTextEdit::hoverAndFocusBecomeSignals() {
    qRegisterMetaType<QHoverEvent*>();
    qRegisterMetaType<QFocusEvent*>();
    QSignalSpy enters(m_view, &QRichTextEdit::hoverEnter);
    QSignalSpy leaves(m_view, &QRichTextEdit::hoverLeave);
    QSignalSpy focusIns(m_view, &QRichTextEdit::focusIn);
    QSignalSpy focusOuts(m_view, &QRichTextEdit::focusOut);
    const QPointF at(10, 10);
    // Hover and focus events sent to the view itself must each yield exactly one signal.
    QHoverEvent enter(QEvent::HoverEnter, at, m_view->mapToGlobal(at), QPointF(-1, -1));
    QApplication::sendEvent(m_view, &enter);
    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), at);
    QApplication::sendEvent(m_view, &leave);
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(m_view, &in);
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(m_view, &out);
    QCOMPARE(enters.count(), 1);
    QCOMPARE(leaves.count(), 1);
    QCOMPARE(focusIns.count(), 1);
    QCOMPARE(focusOuts.count(), 1);
}

void TestRichTextEdit::removedEmoticonIsReleasedLater() {
    addLine(QStringLiteral("gone "), QStringLiteral("gone"));
    addLine(QStringLiteral("kept "), QStringLiteral("kept"), 2);
    QCOMPARE(m_view->gifPool()->count(), 2);

    QTextCursor cursor(m_view->document()->firstBlock());
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    // Selecting from the first block to the start of the second removes the "gone" line.
    cursor.removeSelectedText();
    // The pool still holds "gone" right after the removal; the check below polls for up to 5
    // seconds until it is released.
    QVERIFY(m_view->gifPool()->contains(QStringLiteral("gone")));
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->gifPool()->contains(QStringLiteral("gone")), 5000);
    QVERIFY(m_view->gifPool()->contains(QStringLiteral("kept")));
    // The two remaining "kept" pictures still count 2.
    QCOMPARE(m_view->gifPool()->refCount(QStringLiteral("kept")), 2);
}

void TestRichTextEdit::clearAllReleasesEverything() {
    QTextCharFormat blue;
    blue.setForeground(Qt::blue);
    // The default char format must survive clearAll, as the check below shows.
    m_view->setDefaultCharFormat(blue);
    addLine(QStringLiteral("a "), QStringLiteral("one"));
    addLine(QStringLiteral("b "), QStringLiteral("two"));
    QSignalSpy cleared(m_view, &QRichTextEdit::textEditCleared);
    m_view->clearAll();
    QCOMPARE(m_view->gifPool()->count(), 0);
    QCOMPARE(cleared.count(), 1);
    QVERIFY(m_view->document()->isEmpty());
    QCOMPARE(m_view->currentCharFormat().foreground().color(), QColor(Qt::blue));
    // The view keeps working afterwards, still pictures included (clearing dropped them).
    addLine(QStringLiteral("again "), QStringLiteral("one"));
    QCOMPARE(m_view->gifPool()->count(), 1);
    // The same registration runs twice, to show that clear leaves the view able to register still
    // pictures again.
    for (int round = 0; round < 2; ++round) {
        QImage icon(12, 12, QImage::Format_ARGB32);
        icon.fill(Qt::yellow);
        const QString path = m_dir.filePath(QStringLiteral("icon.png"));
        QVERIFY(icon.save(path));
        // A key that is not a file name: only the registration can resolve it.
        m_view->richCursor().insertImage(QStringLiteral("icon:yellow"), path);
        QCOMPARE(ResolveDocumentImage(m_view->document(), QStringLiteral("icon:yellow")).size(),
                 QSize(12, 12));
        m_view->clear();
    }
}

void TestRichTextEdit::hoverTip() {
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::green);
    const QString path = m_dir.filePath(QStringLiteral("client.png"));
    QVERIFY(icon.save(path));
    QRichTextCursor cursor = m_view->richCursor();
    cursor.insertText(QStringLiteral("x"));
    cursor.insertIconWithTip(path, std::string("手机"));
    cursor.insertText(QStringLiteral(" plain text after the icon"));
    m_view->viewport()->repaint();

    // The icon follows "x", so it is looked up at position 1; the repaint above has drawn it.
    const QRectF drawn = m_view->imageObject()->drawnRect(1);
    QVERIFY(!drawn.isEmpty());
    auto moveTo = [&](QPointF at) {
        QMouseEvent move(QEvent::MouseMove, at, m_view->viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &move);
    };
    QSignalSpy moves(m_view, &QRichTextEdit::mouseMove);
    moveTo(drawn.center());
    QWidget* tip = m_view->tipWindow();
    QVERIFY(tip->isVisible());
    QCOMPARE(m_view->tipLabel()->text(), QStringLiteral("来自手机"));
    // The tip is placed at the icon's left edge, 25 pixels above its top, in global coordinates.
    const QPoint expected =
        m_view->viewport()->mapToGlobal(QPoint(qRound(drawn.left()), qRound(drawn.top()) - 25));
    QCOMPARE(tip->pos(), expected);
    // The move is still reported as a signal while the tip shows.
    QCOMPARE(moves.count(), 1);

    // A move 80 pixels right of the icon leaves it, and the tip hides.
    moveTo(QPointF(drawn.right() + 80, drawn.center().y()));
    QVERIFY(!tip->isVisible());
}

QTEST_MAIN(TestRichTextEdit)
#include "tst_rich_text_edit.moc"
