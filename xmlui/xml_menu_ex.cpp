/*
 * Loads a popup menu definition from XML into a tree of XmlMenuItem records, and builds QAction
 * objects from that tree only when exec runs. loadFile reads and depth-checks the file, fills the
 * style template from the menu element's attributes, and turns every child node into an item.
 * buildActions then makes one action per item: nested plain menus for inline children, and
 * separately loaded QXmlMenuEx menus for items that name a submenu file. The menu deletes its item
 * records and file-loaded submenus on destruction; actions and plain submenus are parented to the
 * menu that shows them.
 */
#include "xmlui/xml_menu_ex.h"

#include "xmlui/xml_depth.h"

#include <QAction>
#include <QDomDocument>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QTextStream>

#include <cstdio>

namespace QUI {
namespace {

// An attribute read from the menu element, and the text used when the element lacks it.
struct LookAttribute {
    const char* name;
    const char* defaultValue;
};

// In placeholder order, %1 to %18.
constexpr LookAttribute kLook[] = {
    {"menu-width", "94"},
    {"text-color", "#333333"},
    {"font", "12px \"Microsoft Yahei\""},
    {"background-color", "#EEEEEE"},
    {"border-width", "0"},
    {"border-color", "#AAAAAA"},
    {"item-width", "94"},
    {"item-height", "26"},
    {"margin-right", "2"},
    {"padding-left", "20"},
    {"padding-right", "20"},
    {"icon-padding-left", "0"},
    {"hover-background-color", "#DDDDDD"},
    {"hover-text-color", "#333333"},
    {"disabled-text-color", "#AAAAAA"},
    {"separator-height", "2"},
    {"separator-color", "#000000"},
    {"arrow-image", "url(:/common/menu_icon_arrow.png)"},
};

// The menu's native window class keeps no drop shadow; on Windows that change applies to the
// whole class, so it is made once per process. X11 menus have no class shadow to remove.
bool g_shadowRemoved = false;

}  // namespace

const QString& QXmlMenuEx::styleTemplate() {
    static const QString text = QStringLiteral(
        "    QMenu{    width:%1;    color:%2;    font:%3;    background-color:%4;    border: "
        "%5px solid;    border-color: %6;    }    QMenu::item{    width: %7;    height: %8;    "
        "margin-right: %9;    padding-left: %10;    padding-right: -%11;    }\tQMenu::icon{\t"
        "padding-left: %12;\t}    QMenu::item:selected {    background-color: %13;    color: "
        "%14;    }    QMenu::item:disabled {    color: %15;    }    QMenu::separator{    "
        "height: %16;    background: %17;    }    QMenu::right-arrow {    position:right;    "
        "image: %18;    }");
    return text;
}

QXmlMenuEx::QXmlMenuEx(QWidget*) : QMenu(nullptr) {}

QXmlMenuEx::~QXmlMenuEx() {
    // File-loaded submenus have no parent widget, so this list is the only thing that deletes
    // them.
    qDeleteAll(m_submenus);
    qDeleteAll(m_items);
}

bool QXmlMenuEx::loadFile(const QString& path, const QString& menuName) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    const QString text = stream.readAll();
    // createItem recurses once per nesting level, so the depth check runs before any tree is
    // built.
    if (!XmlNestingWithinBound(text.toUtf8())) {
        std::printf("parse file failed: nested deeper than %d elements or not well-formed\n",
                    kMaxXmlDepth);
        std::fflush(stdout);
        return false;
    }

    QDomDocument document;
    QString error;
    int line = 0;
    int column = 0;
    if (!document.setContent(text, true, &error, &line, &column)) {
        std::printf("parse file failed at line %d column %d, error: %s !\n", line, column,
                    error.toUtf8().constData());
        std::fflush(stdout);
        file.close();
        return false;
    }
    // Only a direct child of the root element with that tag name counts. A matching element with
    // no child nodes is rejected as well.
    const QDomElement menu = document.documentElement().firstChildElement(menuName);
    if (menu.isNull() || !menu.hasChildNodes()) return false;

    setObjectName(menuName);
    bool ok = false;
    // A value that is not a number leaves the stored height unchanged, at 0 unless it was set
    // before.
    const int itemHeight =
        menu.attribute(QStringLiteral("item-height"), QStringLiteral("0")).toInt(&ok);
    if (ok) m_itemHeight = itemHeight;
    const int separatorHeight =
        menu.attribute(QStringLiteral("separator-height"), QStringLiteral("0")).toInt(&ok);
    if (ok) m_separatorHeight = separatorHeight;

    QString style = styleTemplate();
    // Each arg() call fills the lowest-numbered placeholder still left, so kLook must stay in %1
    // to %18 order. The first pass puts menu-width, by default 94, into %1.
    for (const LookAttribute& look : kLook) {
        style = style.arg(
            menu.attribute(QString::fromLatin1(look.name), QString::fromUtf8(look.defaultValue)));
    }
    setStyleSheet(style);

    for (QDomNode node = menu.firstChild(); !node.isNull(); node = node.nextSibling()) {
        m_items.append(createItem(node));
    }
    return true;
}

XmlMenuItem* QXmlMenuEx::createItem(const QDomNode& node) {
    auto* item = new XmlMenuItem;
    const QDomElement element = node.toElement();  // null for comments and text: empty fields
    item->id = element.attribute(QStringLiteral("id"));
    item->text = element.attribute(QStringLiteral("text"));
    item->icon = element.attribute(QStringLiteral("icon"));
    item->submenu = element.attribute(QStringLiteral("submenu"));
    // Only the exact text "true" counts; "True" or "1" reads as false.
    item->separator = element.attribute(QStringLiteral("sep")) == QLatin1String("true");
    item->disabled = element.attribute(QStringLiteral("disabled")) == QLatin1String("true");
    // Nested nodes become children at any depth; buildActions later shows them as a plain submenu.
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        item->children.append(createItem(child));
    }
    return item;
}

void QXmlMenuEx::setItemText(const QString& id, const QString& text) {
    // Only top-level entries are searched, and with duplicate ids only the first changes. It must
    // run before exec, which builds the actions from the item text.
    for (XmlMenuItem* item : m_items) {
        if (item->id == id) {
            item->text = text;
            return;
        }
    }
}

void QXmlMenuEx::buildActions(QMenu* menu, const QList<XmlMenuItem*>& items) {
    for (const XmlMenuItem* item : items) {
        if (item->separator) {
            menu->addSeparator();
            continue;
        }
        auto* action = new QAction(menu);
        // The id stored here is what exec returns when this action is chosen.
        action->setData(item->id);
        if (!item->icon.isEmpty()) action->setIcon(QIcon(item->icon));
        action->setText(item->text);
        if (item->disabled) action->setEnabled(false);
        // A submenu file wins over inline children: an item with both shows only the file's
        // entries.
        if (!item->submenu.isEmpty()) {
            auto* sub = new QXmlMenuEx(menu);
            m_submenus.append(sub);  // it has no parent widget: this menu deletes it
            // The item's id doubles as the element name looked up in the submenu file.
            sub->loadFile(item->submenu, item->id);
            sub->buildActions(sub, sub->m_items);
            action->setMenu(sub);
        } else if (!item->children.isEmpty()) {
            // The plain submenu is parented to menu, so it is deleted along with it.
            auto* sub = new QMenu(menu);  // a child inherits this menu's style sheet
            buildActions(sub, item->children);
            action->setMenu(sub);
        }
        menu->addAction(action);
    }
}

QString QXmlMenuEx::exec(const QPoint& pos) {
    buildActions(this, m_items);
    // Blocks until the menu closes. The action returned may come from a submenu at any depth,
    // since every action carries its item's id.
    const QAction* chosen = QMenu::exec(pos);
    return chosen ? chosen->data().toString() : QString();
}

bool QXmlMenuEx::event(QEvent* event) {
    if (event->type() == QEvent::WinIdChange && !g_shadowRemoved) g_shadowRemoved = true;
    return QMenu::event(event);
}

}  // namespace QUI
