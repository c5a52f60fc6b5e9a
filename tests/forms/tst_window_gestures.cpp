// The overlay and the split gift window take their gestures anywhere: over every child a right
// click opens the menu, a left drag moves the window and a press in the edge band resizes it
// (offscreen, where the window system never runs the resize itself).
#include "forms/gift_message_container.h"
#include "forms/link_light.h"
#include "forms/qmainform.h"
#include "richview/rich_text_edit.h"
#include "tests/forms/quiet_profile.h"
#include "xmlui/layout_widget.h"

#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Delivers one mouse event at `p` (window coordinates) to the deepest child there, as the window
// system's dispatch does; what the child leaves goes up its parents.
void SendAt(QWidget* window, QEvent::Type type, QPoint p, Qt::MouseButton button,
            Qt::MouseButtons buttons) {
    QWidget* target = window->childAt(p);
    if (!target) target = window;
    const QPointF local = target->mapFrom(window, QPointF(p));
    const QPointF global = window->mapToGlobal(QPointF(p));
    QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// The window's geometry after `edges` moved by `delta` (a resize outwards, never at the minimum).
QRect Grown(QRect r, Qt::Edges edges, QPoint delta) {
    if (edges & Qt::LeftEdge) r.setLeft(r.left() + delta.x());
    if (edges & Qt::RightEdge) r.setRight(r.right() + delta.x());
    if (edges & Qt::TopEdge) r.setTop(r.top() + delta.y());
    if (edges & Qt::BottomEdge) r.setBottom(r.bottom() + delta.y());
    return r;
}

QPoint In(QWidget* window, QWidget* child, QPoint at) { return child->mapTo(window, at); }

struct Case {
    const char* where;
    std::function<QPoint()> point;  // window coordinates, worked out when the case runs
    Qt::Edges edges;                // the edge band hit; empty: a drag moves the window
};

// For every case: a right click opens the menu, a left press, move and release moves or resizes.
void RunCases(QMainForm& form, QWidget* window, const Case* begin, const Case* end) {
    int menus = 0;
    form.setMenuRunner([&menus](QUI::QXmlMenuEx&, const QPoint&) {
        ++menus;
        return QString();
    });
    for (const Case* c = begin; c != end; ++c) {
        const QPoint p = c->point();
        QVERIFY2(window->rect().contains(p), c->where);
        const int before = menus;
        SendAt(window, QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
        SendAt(window, QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::NoButton);
        QVERIFY2(menus == before + 1, c->where);

        // Outwards over a band, so the window grows and never meets its minimum size.
        QPoint delta(40, 30);
        if (c->edges & Qt::LeftEdge) delta.setX(-40);
        if (c->edges & Qt::TopEdge) delta.setY(-30);
        const QRect start = window->geometry();
        SendAt(window, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        // The window may have moved under the pointer by now: the move is in global terms.
        QWidget* target = window->childAt(p) ? window->childAt(p) : window;
        const QPointF global = window->mapToGlobal(QPointF(p)) + QPointF(delta);
        QMouseEvent move(QEvent::MouseMove, target->mapFromGlobal(global), global, Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, target->mapFromGlobal(global), global,
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
        const QRect expected = c->edges ? Grown(start, c->edges, delta) : start.translated(delta);
        QVERIFY2(window->geometry() == expected, qPrintable(QStringLiteral("%1: %2,%3 %4x%5")
                                                                .arg(QLatin1String(c->where))
                                                                .arg(window->x())
                                                                .arg(window->y())
                                                                .arg(window->width())
                                                                .arg(window->height())));
    }
}

}  // namespace

class TestWindowGestures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(UseQuietProfile(m_dir)); }

    void overlayEverywhere() {
        QMainForm form;
        form.resize(320, 520);
        form.move(300, 200);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QWidget* chat = form.chatView();
        QWidget* gift = form.giftView();
        auto* name = form.findChild<QLabel*>(QStringLiteral("nickNameLabel"));
        QVERIFY(chat && gift && name);
        // Lines in both views, so the views (not their empty-pane tips) are on top.
        for (const char* stack : {"publicChatStacedWidget", "giftStacedWidget"})
            form.findChild<QStackedWidget*>(QLatin1String(stack))->setCurrentIndex(1);
        QWidget* w = &form;
        // The strip beside the chat cover is the view's own viewport, which keeps what it gets.
        QCOMPARE(w->childAt(In(w, chat, QPoint(10, 40))),
                 static_cast<QRichTextEdit*>(chat)->viewport());
        const Case cases[] = {
            {"header", [&] { return In(w, name, QPoint(4, name->height() / 2)); }, {}},
            {"chat strip", [&] { return In(w, chat, QPoint(10, chat->height() / 2)); }, {}},
            {"chat cover", [&] { return In(w, chat, QPoint(100, chat->height() / 2)); }, {}},
            {"gift view", [&] { return In(w, gift, QPoint(gift->width() - 8, 8)); }, {}},
            {"left edge by the chat",
             [&] { return QPoint(1, In(w, chat, QPoint(0, chat->height() / 2)).y()); },
             Qt::LeftEdge},
            {"right edge by the chat",
             [&] { return QPoint(w->width() - 2, In(w, chat, QPoint(0, 40)).y()); }, Qt::RightEdge},
            {"bottom left corner", [&] { return QPoint(1, w->height() - 1); },
             Qt::LeftEdge | Qt::BottomEdge},
            {"top edge", [&] { return QPoint(w->width() / 2, 1); }, Qt::TopEdge},
        };
        RunCases(form, w, std::begin(cases), std::end(cases));
    }

    void giftWindowEverywhere() {
        QMainForm form;
        form.move(300, 200);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form._onSplitGiftMessageChecked(true);
        GiftMessageContainer* window = form.giftWindow();
        QVERIFY(window && QTest::qWaitForWindowExposed(window));
        // Grown past the size the pane had in the overlay: the cover grows with the view.
        window->resize(window->width() + 120, window->height() + 90);
        QWidget* gift = form.giftView();
        form.findChild<QStackedWidget*>(QStringLiteral("giftStacedWidget"))->setCurrentIndex(1);
        auto* cover = gift->findChild<QLayoutWidget*>();
        QVERIFY(cover);
        QTRY_COMPARE(cover->size(), gift->size());
        QWidget* w = window;
        const Case cases[] = {
            {"middle", [&] { return QPoint(w->width() / 2, w->height() / 2); }, {}},
            {"lower right, once outside the cover",
             [&] { return In(w, gift, QPoint(gift->width() - 12, gift->height() - 12)); },
             {}},
            {"link light",
             [&] { return In(w, window->linkLight(), QPoint(LinkLight::kSize / 2, 6)); },
             {}},
            {"left edge", [&] { return QPoint(1, w->height() / 2); }, Qt::LeftEdge},
            {"top right corner", [&] { return QPoint(w->width() - 1, 1); },
             Qt::TopEdge | Qt::RightEdge},
            {"bottom edge", [&] { return QPoint(w->width() / 3, w->height() - 2); },
             Qt::BottomEdge},
        };
        RunCases(form, w, std::begin(cases), std::end(cases));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestWindowGestures)
#include "tst_window_gestures.moc"
