/*
 * Builds the fixed-size error bubble from its style sheet and layout resources, then sets its
 * icon.
 */
#include "forms/qtipform.h"

#include "forms/window_hooks.h"
#include "xmlui/xml_ui.h"

#include <QLabel>
#include <QPixmap>

QTipForm::QTipForm(QWidget* parent) : QLayoutWidget(parent) {
    setFixedSize(165, 46);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    QXmlUI::loadStyleSheetFile(this, QStringLiteral(":/qform/stylesheet/qtipform.qss"));
    QXmlUI::createFromFile(QStringLiteral(":/qform/layout/qtipform.xml"), this);
    // Must follow createFromFile, which makes the label; if the layout has no label of that name,
    // the bubble stays without an icon.
    if (auto* icon = findChild<QLabel*>(QStringLiteral("errorIconLabel")))
        icon->setPixmap(QPixmap(QStringLiteral(":/assistant/tip_icon.png")));
}

QWidget* CreateTipForm(QWidget* page) { return new QTipForm(page); }
