#pragma once
// A keyword list entry that orders by its count alone, so the list can sort rows by how often
// their keyword was seen.

#include <QListWidgetItem>

class QListWidgetItemSort : public QListWidgetItem {
public:
    explicit QListWidgetItemSort(QListWidget* list = nullptr);

    int sortKind() const { return m_sortKind; }
    int count() const { return m_count; }
    void setSortKind(int kind) { m_sortKind = kind; }
    void setCount(int count) { m_count = count; }

    // Smaller count first; the kind takes no part, so equal counts keep no defined order.
    bool operator<(const QListWidgetItem& other) const override;

private:
    int m_sortKind = 0;  // the filter kind, with the "2" votes folded into the "1" votes
    int m_count = 0;
};
