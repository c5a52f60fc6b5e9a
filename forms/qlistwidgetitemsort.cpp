#include "forms/qlistwidgetitemsort.h"

#include <QListWidget>

QListWidgetItemSort::QListWidgetItemSort(QListWidget* list) : QListWidgetItem(nullptr, UserType) {
    // Joined only once fully built: a sorting list compares the new entry while inserting it.
    if (list) list->addItem(this);
}

bool QListWidgetItemSort::operator<(const QListWidgetItem& other) const {
    // The list holds only our entries; anything else falls back to the text order.
    const auto* sortable = dynamic_cast<const QListWidgetItemSort*>(&other);
    if (!sortable) return QListWidgetItem::operator<(other);
    return m_count < sortable->m_count;
}
