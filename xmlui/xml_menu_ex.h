#pragma once
// QUI::QXmlMenuEx: a popup menu whose entries and whole look come from an XML file. The look is
// a set of attributes on the menu element, filled into one style sheet template with a default
// for every absent attribute. A menu object serves a single exec(): the owner makes a new one
// for every popup.

#include <QList>
#include <QMenu>
#include <QString>

class QDomNode;

namespace QUI {

struct XmlMenuItem {
    QList<XmlMenuItem*> children;
    QString text;
    QString id;
    bool separator = false;
    bool disabled = false;
    QString icon;
    QString submenu;

    XmlMenuItem() = default;
    ~XmlMenuItem() { qDeleteAll(children); }
    XmlMenuItem(const XmlMenuItem&) = delete;
    XmlMenuItem& operator=(const XmlMenuItem&) = delete;
};

class QXmlMenuEx : public QMenu {
    Q_OBJECT

public:
    // The menu has no parent widget whatever is passed; its owner deletes it.
    explicit QXmlMenuEx(QWidget* parent = nullptr);
    ~QXmlMenuEx() override;

    // Reads the element named menuName under the file's root element. False when the file cannot
    // be read or parsed, or has no such element with entries.
    bool loadFile(const QString& path, const QString& menuName);
    // Sets the text of the top-level entry with that id; nothing happens when there is none.
    void setItemText(const QString& id, const QString& text);
    // Builds the actions, runs the menu modally at pos and returns the chosen entry's id, or an
    // empty string when the menu was dismissed.
    QString exec(const QPoint& pos);

    const QList<XmlMenuItem*>& items() const { return m_items; }
    int itemHeight() const { return m_itemHeight; }
    int separatorHeight() const { return m_separatorHeight; }

    // The style sheet template, placeholders %1 to %18.
    static const QString& styleTemplate();

protected:
    bool event(QEvent* event) override;

private:
    static XmlMenuItem* createItem(const QDomNode& node);
    void buildActions(QMenu* menu, const QList<XmlMenuItem*>& items);

    QList<XmlMenuItem*> m_items;
    QList<QXmlMenuEx*> m_submenus;
    int m_itemHeight = 0;
    int m_separatorHeight = 0;
};

}  // namespace QUI
