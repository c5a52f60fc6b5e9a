#pragma once
// The recap window "本场回顾": the figures of one session from the history (length, chat,
// chatters, the busiest minute, followers, viewers, gifts by kind, top 10 gifters, link gaps),
// the earlier sessions to pick from, "复制感谢名单" (a thank-you text on the clipboard) and "导出"
// (CSV files of the gifts and of the chat). Every read and write of files runs on a pool thread
// through the history store; results come back to the GUI thread. When the history is off the
// window says so, and for a damaged file offers to start a new one. GUI thread only.

#include "history/history_recap.h"
#include "xmlui/simple_dialog.h"

#include <QStringList>

#include <cstdint>
#include <vector>

class HistoryStore;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTextBrowser;
class QWidget;

// Whether a finished session is worth showing by itself after the logout: it had a gift or
// lasted 10 minutes.
bool RecapWorthShowing(const HistoryRecap& recap);

class QRecapForm : public QUI::QSimpleDialog {
    Q_OBJECT

public:
    explicit QRecapForm(HistoryStore* store, QWidget* parent = nullptr);

    // Opens the window on the last session (from the overlay's menu).
    static QRecapForm* ShowLast(HistoryStore* store);
    // After a logout: opens the window on the session just ended when it is worth it and the
    // user has not turned this off ("不再自动显示").
    static void ShowAfterLogout(HistoryStore* store);

    // Reads the session list and the figures of session `id` (0: the last) off the GUI thread.
    void load(std::int64_t id = 0);
    // Writes "<folder>/本场回顾-<id>-礼物.csv" and "...-弹幕.csv" off the GUI thread.
    void exportTo(const QString& folder);
    void copyThanks();

    const HistoryRecap& recap() const { return m_recap; }
    bool haveRecap() const { return m_haveRecap; }
    QString figuresText() const;
    QString noteText() const;
    int sessionCount() const;

signals:
    void loaded();  // the figures (or their absence) are shown
    void exported(const QStringList& files, const QString& error);

private:
    struct Loaded {
        std::vector<HistorySessionRow> sessions;
        HistoryRecap recap;
        bool haveRecap = false;
        QString error;
    };
    static Loaded query(const std::string& path, std::int64_t id);
    void display(const Loaded& result);
    void showNote();
    QString figuresHtml() const;

    HistoryStore* const m_store;
    HistoryRecap m_recap;
    bool m_haveRecap = false;
    bool m_autoShow = false;  // ShowAfterLogout: shown only when the figures are worth it
    QListWidget* m_sessionList = nullptr;
    QTextBrowser* m_figures = nullptr;
    QWidget* m_noteRow = nullptr;
    QLabel* m_noteText = nullptr;
    QPushButton* m_btnNewDatabase = nullptr;
    QPushButton* m_btnCopyThanks = nullptr;
    QPushButton* m_btnExport = nullptr;
    QCheckBox* m_chkNoAutoShow = nullptr;
};
