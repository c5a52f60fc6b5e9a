#pragma once
// The update prompt: tells the host that a newer version exists (offering the download page) or
// that the program is up to date. One prompt per process; it is only ever hidden, and the next
// opening reuses it with its check box as the host left it. GUI thread only.

#include "xmlui/simple_dialog.h"

class QCheckBox;
class QPushButton;
class QStackedWidget;

class QMessageForm : public QUI::QSimpleDialog {
    Q_OBJECT

public:
    // Pages of the prompt.
    enum Page {
        kPageAutomaticOffer = 0,  // automatic check, newer version, with "不再提示"
        kPageRequestedOffer = 1,  // check asked for from the menu, newer version
        kPageUpToDate = 2,        // check asked for from the menu, nothing newer
    };

    // Creates the process's prompt on first use (with `parent`), turns it to `page` and shows it.
    static QMessageForm* showPrompt(int page, QWidget* parent = nullptr);
    // The process's prompt, or null before the first showPrompt.
    static QMessageForm* instance();

    int currentPage() const;

    // The title bar's close button hides the prompt; it is never closed.
    void closeDialog() override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void onDownloadClicked();
    void oncacelClicked();
    void onNotNoticeCheck(bool check);

private:
    explicit QMessageForm(QWidget* parent);
    void showPage(int page);

    QWidget* m_clientWidget = nullptr;
    QStackedWidget* m_messageStacedWidget = nullptr;
    QCheckBox* m_notNoticeCheck = nullptr;
};

// Whether an offered version text may name its own "do not remind me" setting: it must look like
// a version ("1.3.0", "2.0.1-beta"), so a hostile answer cannot overwrite another setting.
bool IsVersionSettingKey(const QString& version);
