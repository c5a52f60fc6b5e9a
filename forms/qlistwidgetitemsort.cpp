#include "forms/qlistwidgetitemsort.h"

QListWidgetItemSort::QListWidgetItemSort(QListWidget* list) : QListWidgetItem(list, UserType) {}

bool QListWidgetItemSort::operator<(const QListWidgetItem& other) const {
    // The list holds only our entries; anything else falls back to the text order.
    if (other.type() != UserType) return QListWidgetItem::operator<(other);
    return m_count < static_cast<const QListWidgetItemSort&>(other).m_count;
}
