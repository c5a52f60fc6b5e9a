#pragma once
// The interaction keyword list: one row per keyword, highest count first. Rows are created on the
// keyword's first message and refreshed on every later one. Follows the controller's skin signal
// by itself. GUI thread only.

#include "core/sigslot.h"
#include "forms/interaction_keywords.h"

#include <QMap>
#include <QWidget>

class QListWidget;
class QListWidgetItemSort;
class QInterationListItem;

class QInterationListWidget : public QWidget, public sigslot::has_slots {
    Q_OBJECT

public:
    explicit QInterationListWidget(QWidget* parent = nullptr);
    ~QInterationListWidget() override;

    // Adds or refreshes the keyword's row, then re-sorts so the highest count comes first.
    void updateItem(const InterationItemData& data);
    // Removes every row.
    void clearItems();

    QListWidget* listWidget() const { return m_list; }
    QInterationListItem* rowFor(const QString& keyword) const { return m_rows.value(keyword); }
    // The keywords from the top row down.
    QStringList keywordsInOrder() const;

    void _onBkColorChange(int colorType);

signals:
    void sigItemClicked(QString keyName, int num);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QListWidget* m_list = nullptr;
    QMap<QString, QInterationListItem*> m_rows;
    QMap<QInterationListItem*, QListWidgetItemSort*> m_entries;
};
