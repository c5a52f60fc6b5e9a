#pragma once
// The first window: the host types their short number; the account is looked up, its live state
// fetched and the room joined, then this window hides and the overlay opens. It owns the room feed
// that carries the room service's packets to the GUI thread (the login flow and the overlay are
// its subscribers) and the typed room events read from it, which the history store and the
// browser-source page record and serve. Lives for the whole run.

#include "core/sigslot.h"
#include "xmlui/simple_dialog.h"

#include <QPointer>

#include <memory>
#include <string>

class LoginFlow;
class QLabel;
class QLineEdit;
class QMainForm;
class PageFeed;
class QPushButton;
class QStackedWidget;
class RoomEvents;
class HistoryStore;
class RoomFeed;
namespace QUI {
class QMovieLabel;
}

// Which page of the update prompt a finished version check opens, or -1 for none: page 1 when the
// user asked from the menu and a newer version exists, page 0 for an automatic offer the user has
// not silenced for that version, page 2 ("up to date") only when the user asked.
int UpdatePromptPage(bool newerExists, bool userAsked, bool versionSilenced);

class QLoginForm : public QUI::QSimpleDialog, public sigslot::has_slots {
    Q_OBJECT

public:
    enum Page { InputPage = 0, WaitingPage = 1, TimeoutPage = 2, ResultPage = 3 };
    explicit QLoginForm(QWidget* parent = nullptr);
    ~QLoginForm() override;

    QMainForm* overlay() const;
    int currentPage() const;
    LoginFlow* flow() const { return m_flow; }
    RoomFeed* feed() const { return m_feed.get(); }
    // The feed read into typed events, with the session's start and end and the link's gaps:
    // for the consumers beside the overlay.
    RoomEvents* roomEvents() const { return m_events.get(); }
    // The browser-source page, served while a room is joined.
    PageFeed* pageFeed() const { return m_pageFeed.get(); }
    // Records the room events of every session (history.sqlite3 in the data folder).
    HistoryStore* historyStore() const { return m_history.get(); }

    void _onMenuAction(int action);
    void _onLoginStatus(int status);
    /// Runs on the HTTP worker thread.
    void _onNeedUpdate(bool needUpdate, std::string version);
    /// Runs on the thread that reports the chat link's state.
    void _onConnectServer(bool isConnect);

public slots:
    void onLoginClicked();
    void onBackBtnClicked();
    void onEdChanged(const QString& text);

protected:
    // Escape would reject the dialog, which hides it; these windows stay until closed.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showPage(int page);
    void onVersionChecked(bool newerExists);
    void onJoinAccepted();
    // The overlay shows the link's state and the rejoin lines for as long as it lives.
    void watchLink(QMainForm* overlay);
    void fillResultPage();
    void setErrorTipVisible(bool visible);

    QWidget* m_clientWidget = nullptr;
    QStackedWidget* m_stack = nullptr;
    QUI::QMovieLabel* m_loading = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QPushButton* m_backBtn = nullptr;
    QPushButton* m_backBtnTimeout = nullptr;
    QPushButton* m_retryBtnTimeout = nullptr;
    QLabel* m_warningLabel = nullptr;
    QLabel* m_portraitLabel = nullptr;
    QLabel* m_searchResultLabel = nullptr;
    QLabel* m_nickNameLabel = nullptr;
    QLabel* m_offliveLabel = nullptr;
    QLineEdit* m_inputText = nullptr;
    QWidget* m_inputPage = nullptr;

    // Created first and destroyed last: the flow and the overlay subscribe to it.
    std::unique_ptr<RoomFeed> m_feed;
    std::unique_ptr<RoomEvents> m_events;
    std::unique_ptr<PageFeed> m_pageFeed;
    std::unique_ptr<HistoryStore> m_history;
    QPointer<QMainForm> m_mainForm;
    QPointer<QWidget> m_errorTip;
    // The steps of the login (lookup, user information, live state, join, time-out) are the
    // flow's; this window turns its outcomes into pages and the overlay.
    LoginFlow* m_flow = nullptr;
};
