#pragma once
// The window "浏览器源": the browser-source page's URL with a copy button, the port, a button that
// makes a new token, how many pages are connected, a warning when the page is open to the
// network, and how to add the page to streaming software. Follows the page feed's changes; GUI
// thread only.

#include "xmlui/simple_dialog.h"

#include <QPointer>

class PageFeed;
class QLabel;
class QLineEdit;
class QPushButton;

class QBrowserSourceForm : public QUI::QSimpleDialog {
    Q_OBJECT

public:
    QBrowserSourceForm(PageFeed* feed, QWidget* parent = nullptr);

    QString urlText() const;
    QString portText() const;
    QString pageCountText() const;
    QString warningText() const;

    void copyUrl();
    void regenerateToken();

private:
    void refresh();

    QPointer<PageFeed> m_feed;
    QLineEdit* m_url = nullptr;
    QLabel* m_port = nullptr;
    QLabel* m_pages = nullptr;
    QLabel* m_warning = nullptr;
};
