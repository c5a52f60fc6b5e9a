#pragma once
// The process-wide controller: the blackboard on which the windows, the web services and the room
// service leave the state of the current login, and the switchboard of typed signals through which
// they tell each other what happened. It has almost no behaviour of its own.
//
// Created on the first Instance() call (the window thread, before any worker thread exists) and
// never destroyed. The setting signals are raised on the window thread; sigNeedUpdate and
// sigDownloadResult on the HTTP worker thread; sigConnectServer on the link thread. Their
// receivers must not touch widgets directly.

#include "core/usage_reporter_interface.h"
#include "core/xsignals.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// The host's user-information answer, stored whole.
struct HostInfo {
    int uid = 0;
    int gender = 0;
    std::string nickname;  // UTF-8
    int ptype = 0;
    std::string purl;  // portrait URL
    int cuteid = 0;    // the short number shown to users
    std::string sign;
};

// Values of sigLoginStatus.
enum LoginStatus { kLoginStatusLoggedIn = 0, kLoginStatusNotLive = 2, kLoginStatusLoggedOut = 3 };

class AssistantLogic : public sigslot::has_slots {
public:
    static AssistantLogic* Instance();

    AssistantLogic() = default;
    AssistantLogic(const AssistantLogic&) = delete;
    AssistantLogic& operator=(const AssistantLogic&) = delete;

    // The host user id: 0 while a lookup runs or when it found no account. Written on the HTTP
    // worker thread, read on the window thread.
    void SetUid(int uid) { m_uid = uid; }
    int GetUid() const { return m_uid; }

    void SetRoom(int roomId, int channelId);
    void GetRoom(int* roomId, int* channelId) const;

    void SetHostInfo(const HostInfo& info);
    HostInfo GetHostInfo() const;

    // Set by the overlay's "CHECK_UPDATE"; the answer it asked for takes it back (Take...), so
    // a later check the user did not ask for is treated as unasked again.
    void SetUpdateCheckRequested(bool requested) { m_updateCheckRequested = requested; }
    bool IsUpdateCheckRequested() const { return m_updateCheckRequested; }
    // Whether the user asked, clearing the request. Any thread.
    bool TakeUpdateCheckRequested() { return m_updateCheckRequested.exchange(false); }

    void SetNewestVersion(const std::string& version);
    std::string GetNewestVersion() const;

    void SetOverlayPinned(bool pinned) { m_overlayPinned = pinned; }
    bool IsOverlayPinned() const { return m_overlayPinned; }

    // Installs the object that sends usage events; the program does this at start-up, before the
    // first window is built. Without one, ReportEvent does nothing.
    void SetUsageReporter(std::unique_ptr<IUsageReporter> reporter);
    // Hands a usage event (UTF-8 texts) to the reporter, with "-2" as its r_aid.
    void ReportEvent(const std::string& eventId, const std::string& value,
                     const std::string& extra);

    // Menu commands: 0 "LOGOUT_ROOM", 2 "HIDE_MAIN_WINDOW".
    xsignals::signal<void(int)> sigMenuAction;
    xsignals::signal<void(int)> sigFontSizeChange;
    xsignals::signal<void(int)> sigOpacityChange;
    xsignals::signal<void(int)> sigLoginStatus;  // LoginStatus values
    xsignals::signal<void(int)> sigBkColorChange;
    xsignals::signal<void(std::uint16_t, std::uint16_t)> sigHotKey;  // modifiers, virtual key
    // Emitted on the HTTP worker thread: needed, offered version.
    xsignals::signal<void(bool, std::string)> sigNeedUpdate;
    // Emitted on the thread that reports the chat link's state.
    xsignals::signal<void(bool)> sigConnectServer;
    // Emitted on the HTTP worker thread once per finished request: URL, libcurl result (0 ok).
    xsignals::signal<void(std::string, int)> sigDownloadResult;
    xsignals::signal<void(bool)> sigSongChecked;
    xsignals::signal<void(bool)> sigTopicChecked;
    xsignals::signal<void(bool)> sigSupportChecked;
    xsignals::signal<void(bool)> sigSplitGiftMessageChecked;
    xsignals::signal<void(int)> sigChatWealthChange;
    xsignals::signal<void(int)> sigEnterWealthChange;
    xsignals::signal<void(int)> sigIconWealthChange;
    xsignals::signal<void(int)> sigGiftPriceChange;
    xsignals::signal<void(bool)> sigShowChatOnWealthChecked;
    xsignals::signal<void(bool)> sigShowChatTimeChecked;
    xsignals::signal<void(bool)> sigShowEnterOnWealthChecked;
    xsignals::signal<void(bool)> sigShowEnterFromLiveNotifyChecked;
    xsignals::signal<void(bool)> sigShowEnterFromDecreeChecked;
    xsignals::signal<void(bool)> sigShowEnterFromShoutChecked;
    xsignals::signal<void(bool)> sigShowEnterFromBigVChecked;
    xsignals::signal<void(bool)> sigShowEnterFromWonderfulChecked;
    xsignals::signal<void(bool)> sigShowEnterFromGameCategoryChecked;
    xsignals::signal<void(bool)> sigShowIconOnWealthChecked;
    xsignals::signal<void(bool)> sigShowRoleChecked;
    xsignals::signal<void(bool)> sigShowFansBadgeChecked;
    xsignals::signal<void(bool)> sigShowNobleChecked;
    xsignals::signal<void(bool)> sigShowGuardChecked;
    xsignals::signal<void(bool)> sigShowClientTypeChecked;
    xsignals::signal<void(bool)> sigShowFreeGiftChecked;
    xsignals::signal<void(bool)> sigShowGiftOnPriceChecked;
    xsignals::signal<void(bool)> sigShowActivityMeterChecked;
    xsignals::signal<void(bool)> sigMarkNewViewerChecked;
    xsignals::signal<void(bool)> sigMarkFirstVisitChecked;

private:
    // The numbers cross threads (the lookup's answer is stored on the HTTP worker), so they are
    // atomic and the texts sit behind a lock.
    std::atomic<int> m_uid{0};
    std::atomic<int> m_roomId{0};
    std::atomic<int> m_channelId{0};
    mutable std::mutex m_textMutex;  // guards m_hostInfo and m_newestVersion
    HostInfo m_hostInfo;
    std::atomic<bool> m_updateCheckRequested{false};
    std::string m_newestVersion;
    std::mutex m_reporterMutex;
    std::unique_ptr<IUsageReporter> m_reporter;
    std::atomic<bool> m_overlayPinned{false};
};
