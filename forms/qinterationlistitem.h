#pragma once
// One row of the interaction keyword list: the keyword (votes read 扣1 and 扣2), a topic picture
// and the count. Hovering any of its labels lights the row up; clicking one asks for the
// keyword's page. GUI thread only.

#include "forms/interaction_keywords.h"
#include "xmlui/layout_widget.h"

namespace QUI {
class QClickedLabel;
}

class QInterationListItem : public QLayoutWidget {
    Q_OBJECT

public:
    explicit QInterationListItem(QWidget* parent = nullptr);

    void setItemData(const InterationItemData& data);
    void setColorType(int colorType);

    QString keyword() const { return m_keyword; }
    int count() const { return m_count; }
    int colorType() const { return m_skin; }

signals:
    void sigItemClicked(QString keyName, int num);

public slots:
    void onFilterKeyLabelClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLook();

    QWidget* m_itemMainWidget = nullptr;
    QString m_keyword;
    int m_count = 0;
    QUI::QClickedLabel* m_filterKeyLabel = nullptr;
    QUI::QClickedLabel* m_iconLabel = nullptr;
    QUI::QClickedLabel* m_itemNumber = nullptr;
    int m_skin = 0;
    bool m_hovered = false;
};
