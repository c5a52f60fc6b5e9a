// The edge hit test and where the companion windows go.
#include "forms/edge_hit_test.h"
#include "forms/edge_resize.h"
#include "forms/placement.h"

#include <QMouseEvent>
#include <QTest>
#include <QWidget>

using H = EdgeHit;

namespace {

// Counts the presses that reach the window itself.
struct PressCounter : QWidget {
    int presses = 0;
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        event->accept();
    }
};

void Send(QWidget* w, QEvent::Type type, QPoint local, QPoint global, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

}  // namespace

class TestWindowGeometry : public QObject {
    Q_OBJECT

private slots:
    void edgeHitTest() {
        struct Case {
            int x, y;
            EdgeHit hit;
        };
        // A 280×480 window with the 3-px band; both ends of the band count.
        const Case cases[] = {
            {0, 0, H::TopLeft},         {3, 3, H::TopLeft},      {4, 3, H::Top},
            {140, 0, H::Top},           {280, 0, H::TopRight},   {277, 2, H::TopRight},
            {0, 240, H::Left},          {280, 240, H::Right},    {276, 240, H::Client},
            {0, 480, H::BottomLeft},    {2, 477, H::BottomLeft}, {140, 480, H::Bottom},
            {280, 480, H::BottomRight}, {140, 240, H::Client},   {4, 4, H::Client},
        };
        for (const Case& c : cases) {
            QCOMPARE(EdgeHitTest(c.x, c.y, 280, 480, 3, true), c.hit);
            QCOMPARE(EdgeHitTest(c.x, c.y, 280, 480, 3, false), H::Client);
        }
        QCOMPARE(EdgesOf(H::BottomRight), Qt::BottomEdge | Qt::RightEdge);
        QCOMPARE(EdgesOf(H::Client), Qt::Edges());
        QCOMPARE(CursorFor(H::TopRight), Qt::SizeBDiagCursor);
    }

    // A resize the window runs itself: the moving edges follow the pointer and stop at the
    // minimum size; the opposite edges stay where they were.
    void resizedGeometry() {
        const QRect start(100, 100, 280, 480);
        const QSize minimum(200, 300);
        const struct {
            Qt::Edges edges;
            QPoint delta;
            QRect expected;
        } cases[] = {
            {Qt::RightEdge, {20, 99}, QRect(100, 100, 300, 480)},
            {Qt::LeftEdge, {-30, 0}, QRect(70, 100, 310, 480)},
            {Qt::LeftEdge, {500, 0}, QRect(180, 100, 200, 480)},  // stops at the minimum width
            {Qt::TopEdge | Qt::LeftEdge, {10, -40}, QRect(110, 60, 270, 520)},
            {Qt::BottomEdge, {0, -400}, QRect(100, 100, 280, 300)},
            {Qt::TopEdge, {0, 400}, QRect(100, 280, 280, 300)},
            {Qt::Edges(), {50, 50}, start},
        };
        for (const auto& c : cases)
            QCOMPARE(ResizedGeometry(start, c.delta, c.edges, minimum), c.expected);
    }

    void interactionWindowBesideTheOverlay() {
        const QList<QRect> one = {QRect(0, 0, 1920, 1080)};
        // Room on the right.
        QCOMPARE(BesideOverlayPosition(QRect(100, 50, 280, 480), 280, one), QPoint(390, 50));
        // Near the right edge: on the left instead.
        QCOMPARE(BesideOverlayPosition(QRect(1500, 50, 280, 480), 280, one), QPoint(1210, 50));
        // The probe point off every screen: stays where it is.
        QVERIFY(!BesideOverlayPosition(QRect(1700, 50, 280, 480), 280, one));
        // Two screens side by side: the far edge on the second screen does not count.
        const QList<QRect> two = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
        QCOMPARE(BesideOverlayPosition(QRect(1500, 50, 280, 480), 280, two), QPoint(1210, 50));
        QCOMPARE(BesideOverlayPosition(QRect(1700, 50, 280, 480), 280, two), QPoint(1990, 50));
    }

    // A press on the band resizes the window by hand when the window system does not (a window
    // without a handle never does); the press stays with the resizer, a press inside goes on to
    // the window, and a move after the release resizes nothing.
    void edgeResizerRunsAManualResize() {
        struct Case {
            QPoint press;
            QPoint delta;
            QRect expected;
            int pressesSeen;
        };
        const QRect start(100, 100, 300, 200);
        const Case cases[] = {
            {{299, 100}, {40, 5}, QRect(100, 100, 340, 200), 0},
            {{150, 199}, {0, -150}, QRect(100, 100, 300, 100), 0},  // stops at the minimum
            {{0, 0}, {20, 10}, QRect(120, 110, 280, 190), 0},
            {{150, 100}, {40, 0}, start, 1},
        };
        for (const Case& c : cases) {
            PressCounter window;
            window.setMinimumSize(100, 100);
            window.setGeometry(start);
            new EdgeResizer(&window, 3);
            const QPoint global = start.topLeft() + c.press;
            Send(&window, QEvent::MouseButtonPress, c.press, global, Qt::LeftButton);
            Send(&window, QEvent::MouseMove, c.press + c.delta, global + c.delta, Qt::LeftButton);
            QCOMPARE(window.geometry(), c.expected);
            QCOMPARE(window.presses, c.pressesSeen);
            Send(&window, QEvent::MouseButtonRelease, c.press, global, Qt::NoButton);
            Send(&window, QEvent::MouseMove, c.press, global + 2 * c.delta, Qt::LeftButton);
            QCOMPARE(window.geometry(), c.expected);
        }
    }

    void giftWindowUnderOrOverTheOverlay() {
        const QList<QRect> screens = {QRect(0, 0, 1920, 1080)};
        QCOMPARE(GiftWindowOffset(QRect(100, 100, 280, 480), 105, screens), QPoint(0, 385));
        // Near the bottom of the screen: above the overlay instead.
        QCOMPARE(GiftWindowOffset(QRect(100, 590, 280, 480), 105, screens), QPoint(0, -95));
        QVERIFY(!GiftWindowOffset(QRect(3000, 100, 280, 480), 105, screens));
    }
};

QTEST_MAIN(TestWindowGeometry)
#include "tst_window_geometry.moc"
