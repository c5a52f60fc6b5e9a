/*
 * Shows the interaction keywords as a sorted list of row widgets. Each keyword maps to one row
 * widget in m_rows, and each row widget maps to its sort entry in m_entries. updateItem creates
 * that pair the first time a keyword is seen and otherwise updates both, then resorts the list.
 * Rows follow the BkColor setting through the settings' changed signal, and clearing drops the
 * list and both maps together so they stay in step.
 */
#include "forms/qinterationlistwidget.h"

#include "core/settings_store.h"
#include "forms/qinterationlistitem.h"
#include "forms/qlistwidgetitemsort.h"
#include "xmlui/factory_registry.h"

#include <QListWidget>
#include <QResizeEvent>
#include <QScrollBar>

QX_XMLUI_REGISTER_WIDGET(QInterationListWidget, QInterationListWidget)

namespace {

// Size hint of every entry; the row widget set on the entry fills this space.
constexpr int kRowWidth = 280;
constexpr int kRowHeight = 30;

}  // namespace

QInterationListWidget::QInterationListWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("InterationMainWidget"));
    setAttribute(Qt::WA_TranslucentBackground);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("interationList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    m_list->setSortingEnabled(true);
    // Rows are as wide as the list; a horizontal bar would only cover the last row.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    // Rows show no hover or selection background of their own.
    m_list->setStyleSheet(QStringLiteral(
        "QListView#interationList{\tbackground-color: rgba(0,0,0,0);}"
        "QListView#interationList::item{\tbackground-color: rgba(0,0,0,0);}"
        "QListView#interationList::item:hover{\tbackground-color: rgba(0,0,0,0);}"
        "QListView#interationList::item:selected{\tbackground-color: rgba(0,0,0,0);}"));
    // The list fills this widget; resizeEvent keeps that true after construction.
    m_list->setFixedSize(size());

    // Other settings are ignored; only BkColor recolours the rows.
    connect(&Settings::instance(), &Settings::changed, this, [this](Setting id) {
        if (id == Setting::BkColor) _onBkColorChange(readSettingInt(Setting::BkColor));
    });
}

QInterationListWidget::~QInterationListWidget() { disconnect_all(); }

void QInterationListWidget::updateItem(const InterationItemData& data) {
    // Kind and count go onto the list entry because the order comes from the entry, not the row
    // widget; a keyword whose count goes from 3 to 4 has its entry's count updated and can move at
    // the sortItems call.
    const int sortKind = InterationSortKind(data.filter);
    QInterationListItem* row = m_rows.value(data.keyword);
    // First sight of a keyword: the entry is added to the list before the row widget is set on it.
    if (!row) {
        auto* entry = new QListWidgetItemSort();
        entry->setSortKind(sortKind);
        entry->setCount(data.count);
        entry->setSizeHint(QSize(kRowWidth, kRowHeight));
        m_list->addItem(entry);
        row = new QInterationListItem(m_list);
        // Row clicks are passed on unchanged as this widget's own signal.
        connect(row, &QInterationListItem::sigItemClicked, this,
                &QInterationListWidget::sigItemClicked);
        row->setItemData(data);
        m_list->setItemWidget(entry, row);
        m_rows.insert(data.keyword, row);
        m_entries.insert(row, entry);
    } else {
        row->setItemData(data);
        // The entry is looked up by row widget, so only a row recorded in m_entries is updated.
        if (QListWidgetItemSort* entry = m_entries.value(row)) {
            entry->setSortKind(sortKind);
            entry->setCount(data.count);
        }
    }
    // Resorts after every update, in descending order of the entries' own comparison.
    m_list->sortItems(Qt::DescendingOrder);
}

void QInterationListWidget::clearItems() {
    m_list->clear();  // deletes the entries and the row widgets set on them
    m_rows.clear();
    m_entries.clear();
}

// Keywords in the order the list currently shows them, skipping any entry without a row widget.
QStringList QInterationListWidget::keywordsInOrder() const {
    QStringList keywords;
    for (int i = 0; i < m_list->count(); ++i) {
        if (auto* row = qobject_cast<QInterationListItem*>(m_list->itemWidget(m_list->item(i))))
            keywords.append(row->keyword());
    }
    return keywords;
}

void QInterationListWidget::_onBkColorChange(int colorType) {
    // Rows created later take the skin from the setting in their own constructor.
    for (QInterationListItem* row : m_rows) row->setColorType(colorType);
}

void QInterationListWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_list->setFixedSize(event->size());
}
