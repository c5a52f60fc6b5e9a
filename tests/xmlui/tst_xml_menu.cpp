// The XML popup menu: look attributes and their defaults, entries, nesting and the chosen id.

#include "tests/support/nested_text.h"
#include "xmlui/xml_menu_ex.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs step on the open popup once it is there, repeatedly until it returns true.
void whenPopupOpen(std::function<bool(QWidget*)> step) {
    // The timer has no parent and removes itself with deleteLater once step succeeds; it is also
    // the context of the connection, so the slot goes with it. Polling every 10 ms works while
    // exec() runs its own event loop.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
        QWidget* popup = QApplication::activePopupWidget();
        // step only runs while some popup is active; a false result means it is tried again on the
        // next tick.
        if (popup && step(popup)) timer->deleteLater();
    });
    timer->start();
}

// A press with no release is enough for QMenu's keyboard handling.
void pressKey(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

}  // namespace

class TestXmlMenu : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object; every writeMenu call overwrites the same menu.xml.
    QTemporaryDir m_dir;

    QString writeMenu(const QByteArray& xml) {
        const QString path = m_dir.filePath(QStringLiteral("menu.xml"));
        QFile file(path);
        // An empty path makes the next loadFile fail, so a write error shows up as a failed load.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
        file.write(xml);
        return path;
    }

private slots:
    // A menu with no look attributes: its objectName becomes the menu's name, the style sheet is
    // filled with default values, and both heights stay 0.
    void defaultsFillTheTemplate() {
        QUI::QXmlMenuEx menu;
        QVERIFY(
            menu.loadFile(writeMenu("<menus><Plain><item id=\"a\" text=\"A\"/></Plain></menus>"),
                          QStringLiteral("Plain")));
        QCOMPARE(menu.objectName(), QStringLiteral("Plain"));
        const QString style = menu.styleSheet();
        QVERIFY(style.contains(QStringLiteral("border: 0px solid;")));
        QVERIFY(style.contains(QStringLiteral("padding-right: -20;")));
        QVERIFY(style.contains(QStringLiteral("width:94;")));
        QVERIFY(style.contains(QStringLiteral("font:12px \"Microsoft Yahei\";")));
        QVERIFY(style.contains(QStringLiteral("image: url(:/common/menu_icon_arrow.png);")));
        // Tab characters in the template are kept as written.
        QVERIFY(style.contains(QStringLiteral("}\tQMenu::icon{\tpadding-left: 0;\t}")));
        QCOMPARE(menu.itemHeight(), 0);
        QCOMPARE(menu.separatorHeight(), 0);
    }

    // Ids come back in file order, and the heights and style values come from the file's own
    // attributes.
    void shippedMainMenu() {
        QUI::QXmlMenuEx menu;
        QVERIFY(
            menu.loadFile(QStringLiteral(":/assistant/mainmenu.xml"), QStringLiteral("MainMenu")));
        QStringList ids;
        for (const QUI::XmlMenuItem* item : menu.items()) ids << item->id;
        QCOMPARE(
            ids,
            QStringList({QStringLiteral("LOGOUT_ROOM"), QStringLiteral("FIXED_MAIN_WINDOW"),
                         QStringLiteral("HIDE_MAIN_WINDOW"), QStringLiteral("SHOW_SETTING_WINDOW"),
                         QStringLiteral("SHOW_RECAP"), QStringLiteral("CHECK_UPDATE"),
                         QStringLiteral("SHOW_BROWSER_SOURCE"), QStringLiteral("EXIT_APP")}));
        QCOMPARE(menu.items().first()->text, QStringLiteral("注销房间"));
        QCOMPARE(menu.itemHeight(), 30);
        QCOMPARE(menu.separatorHeight(), 1);
        const QString style = menu.styleSheet();
        QVERIFY(style.contains(QStringLiteral("padding-right: -0;")));
        QVERIFY(style.contains(QStringLiteral("background-color: #D4EFF9;")));
        QVERIFY(style.contains(QStringLiteral("width:110;")));
        // The top-level entry at index 2 takes the new text.
        menu.setItemText(QStringLiteral("HIDE_MAIN_WINDOW"), QStringLiteral("取消隐藏窗口"));
        QCOMPARE(menu.items().at(2)->text, QStringLiteral("取消隐藏窗口"));
    }

    // An unclosed document, a menu name that is absent, and a menu with no entries all fail.
    void loadFailures_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("not xml") << QByteArray("<menus><Main>");
        QTest::newRow("no such menu")
            << QByteArray("<menus><Other><item id=\"a\"/></Other></menus>");
        QTest::newRow("empty menu") << QByteArray("<menus><Main/></menus>");
    }

    void loadFailures() {
        QFETCH(QByteArray, xml);
        QUI::QXmlMenuEx menu;
        QVERIFY(!menu.loadFile(writeMenu(xml), QStringLiteral("Main")));
        // A failed load leaves no entries, and a file that does not exist also fails.
        QVERIFY(menu.items().isEmpty());
        QVERIFY(
            !menu.loadFile(m_dir.filePath(QStringLiteral("absent.xml")), QStringLiteral("Main")));
    }

    // Entries are read recursively; a file nested past 64 elements is refused, however deep.
    void deepNesting_data() {
        QTest::addColumn<int>("depth");
        // One row per depth listed in nested::kDepths.
        for (int depth : nested::kDepths) QTest::addRow("%d elements", depth) << depth;
    }
    void deepNesting() {
        QFETCH(int, depth);
        // <menus><Main> and depth - 2 entries inside one another.
        const std::string entries = nested::Repeated("<item id=\"n\">", "</item>", depth - 2);
        QUI::QXmlMenuEx menu;
        const bool loaded = menu.loadFile(
            writeMenu(QByteArray::fromStdString("<menus><Main>" + entries + "</Main></menus>")),
            QStringLiteral("Main"));
        // The 64 counts the menus and Main elements, so a depth of 64 holds 62 nested items and
        // still loads.
        QCOMPARE(loaded, depth <= 64);
        int levels = 0;
        // Walks the chain of first children, one level per step; a refused file leaves no items,
        // so the count is 0.
        for (auto items = menu.items(); !items.isEmpty(); items = items.first()->children) ++levels;
        QCOMPARE(levels, depth <= 64 ? depth - 2 : 0);
    }

    // sep only accepts lowercase "true", so "TRUE" makes an ordinary entry; a separator's text is
    // not shown; an entry with children becomes a submenu owned by the menu.
    void entriesAndChoice() {
        const QString path = writeMenu(
            "<menus><Main>"
            "<item id=\"first\" text=\"First\"/>"
            "<item id=\"line\" text=\"not shown\" sep=\"true\"/>"
            "<item id=\"loud\" text=\"Loud\" sep=\"TRUE\"/>"
            "<item id=\"off\" text=\"Off\" disabled=\"true\"/>"
            "<item id=\"nest\" text=\"Nest\"><item id=\"inner\" text=\"Inner\"/></item>"
            "</Main></menus>");
        {
            // the first entry is chosen with the keyboard
            QUI::QXmlMenuEx menu;
            QVERIFY(menu.loadFile(path, QStringLiteral("Main")));
            menu.setItemText(QStringLiteral("inner"), QStringLiteral("changed"));
            // setItemText leaves the nested entry's text as it was.
            QCOMPARE(menu.items().at(4)->children.first()->text, QStringLiteral("Inner"));
            bool inspected = false;
            whenPopupOpen([&](QWidget* popup) {
                const QList<QAction*> actions = menu.actions();
                // Waits until all five actions exist before inspecting them.
                if (actions.size() != 5) return false;
                inspected = actions.at(1)->isSeparator() && !actions.at(2)->isSeparator() &&
                            !actions.at(3)->isEnabled() && actions.at(4)->menu() &&
                            actions.at(4)->menu()->parent() == &menu;
                // With nothing active, Down picks the first entry, so exec() returns its id.
                pressKey(popup, Qt::Key_Down);
                pressKey(popup, Qt::Key_Return);
                return true;
            });
            QCOMPARE(menu.exec(QPoint(10, 10)), QStringLiteral("first"));
            QVERIFY(inspected);
        }
        {
            // a nested entry answers with its own id
            QUI::QXmlMenuEx menu;
            QVERIFY(menu.loadFile(path, QStringLiteral("Main")));
            // The first tick opens the submenu of the fifth entry; later ticks wait until the
            // active popup is the submenu, then choose its entry.
            int stage = 0;
            whenPopupOpen([&](QWidget* popup) {
                if (stage == 0) {
                    menu.setActiveAction(menu.actions().at(4));
                    pressKey(popup, Qt::Key_Right);
                    stage = 1;
                    return false;
                }
                if (popup == &menu) return false;  // the submenu is not open yet
                pressKey(popup, Qt::Key_Down);
                pressKey(popup, Qt::Key_Return);
                return true;
            });
            // exec() on the top menu returns the id chosen inside its submenu.
            QCOMPARE(menu.exec(QPoint(10, 10)), QStringLiteral("inner"));
        }
        {
            QUI::QXmlMenuEx menu;
            QVERIFY(menu.loadFile(path, QStringLiteral("Main")));
            whenPopupOpen([](QWidget* popup) {
                // Escape closes the menu without a choice, so exec() returns an empty string.
                pressKey(popup, Qt::Key_Escape);
                return true;
            });
            QCOMPARE(menu.exec(QPoint(10, 10)), QString());
        }
    }

    void nonElementNodesBecomeEmptyEntries() {
        QUI::QXmlMenuEx menu;
        QVERIFY(
            menu.loadFile(writeMenu("<menus><Main><!-- a note --><item id=\"a\"/></Main></menus>"),
                          QStringLiteral("Main")));
        // The comment node yields an entry too, with an empty id, ahead of the real item.
        QCOMPARE(menu.items().size(), 2);
        QVERIFY(menu.items().first()->id.isEmpty());
    }
};

QTEST_MAIN(TestXmlMenu)
#include "tst_xml_menu.moc"
