/*
 * Builds one keyword row from an XML layout, fills its labels from item data, and restyles the
 * text colour and topic picture whenever the skin or the hover state changes. The three labels
 * share one event filter: entering or leaving any of them flips m_hovered and calls applyLook, and
 * clicking any of them emits sigItemClicked with the stored keyword and count. The row takes its
 * fixed size from the layout's main widget, and later resizes are passed back down to that widget.
 */
#include "forms/qinterationlistitem.h"

#include "core/setting_keys.h"
#include "xmlui/clicked_label.h"
#include "xmlui/xml_ui.h"

#include <QEvent>
#include <QPixmap>
#include <QResizeEvent>

namespace {

// Skin 0 is the dark look; every other value takes the light colours and picture.
bool isLightSkin(int skin) { return skin != 0; }

}  // namespace

QInterationListItem::QInterationListItem(QWidget* parent) : QLayoutWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    QXmlUI::createFromFile(QStringLiteral(":/qform/layout/qinterationlistitem.xml"), this);
    // Read here so the first applyLook matches the current skin; later changes arrive through
    // setColorType.
    m_skin = readSettingInt(Setting::BkColor);

    m_itemMainWidget = findChild<QWidget*>(QStringLiteral("itemMainWidget"));
    // Without the main widget in the layout the row keeps its own size.
    if (m_itemMainWidget) setFixedSize(m_itemMainWidget->size());
    m_filterKeyLabel = findChild<QUI::QClickedLabel*>(QStringLiteral("filterKeyLabel"));
    m_iconLabel = findChild<QUI::QClickedLabel*>(QStringLiteral("iconLabel"));
    m_itemNumber = findChild<QUI::QClickedLabel*>(QStringLiteral("itemNumber"));
    // Labels the layout lacks are skipped; each one found gets the hover filter, the hand cursor
    // and the click connection.
    for (QUI::QClickedLabel* label : {m_filterKeyLabel, m_iconLabel, m_itemNumber}) {
        if (!label) continue;
        label->installEventFilter(this);
        label->setCursor(Qt::PointingHandCursor);
        connect(label, &QUI::QClickedLabel::clicked, this,
                &QInterationListItem::onFilterKeyLabelClicked);
    }
    applyLook();
}

void QInterationListItem::setItemData(const InterationItemData& data) {
    m_keyword = data.keyword;
    m_count = data.count;
    if (m_filterKeyLabel) m_filterKeyLabel->setText(InterationRowLabel(m_keyword));
    if (m_itemNumber) m_itemNumber->setText(QString::number(m_count));
}

void QInterationListItem::setColorType(int colorType) {
    m_skin = colorType;
    applyLook();
}

void QInterationListItem::applyLook() {
    QString colour;
    QString topic;
    // Hover wins over the skin, so a hovered row looks the same on both skins.
    if (m_hovered) {
        colour = QStringLiteral("27ace5");
        topic = QStringLiteral(":/assistant/topic_hover.png");
    } else if (isLightSkin(m_skin)) {
        colour = QStringLiteral("222222");
        topic = QStringLiteral(":/assistant/topic_white.png");
    } else {
        colour = QStringLiteral("d8d8d8");
        topic = QStringLiteral(":/assistant/topic_black.png");
    }
    setStyleSheet(QStringLiteral("QWidget{font: 13px \"Microsoft YaHei\";color:#%1}").arg(colour));
    if (m_iconLabel) m_iconLabel->setPixmap(QPixmap(topic));
}

void QInterationListItem::onFilterKeyLabelClicked() { emit sigItemClicked(m_keyword, m_count); }

bool QInterationListItem::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        const bool hovered = event->type() == QEvent::Enter;
        // Only a real change of hover state restyles the row.
        if (hovered != m_hovered) {
            m_hovered = hovered;
            applyLook();
        }
    }
    // Hover is only observed here; what happens to the event next is left to the base class
    // filter.
    return QLayoutWidget::eventFilter(watched, event);
}

void QInterationListItem::resizeEvent(QResizeEvent* event) {
    QLayoutWidget::resizeEvent(event);
    // Keeps the layout's main widget as large as the row after every resize.
    if (m_itemMainWidget) m_itemMainWidget->setFixedSize(event->size());
}
