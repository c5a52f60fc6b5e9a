#pragma once
// The process-wide controller: the blackboard on which the windows, the web services and the room
// service leave the state of the current login, and the switchboard of typed signals through which
// they tell each other what happened. It has almost no behaviour of its own.
//
// Created on the first Instance() call (the window thread, before any worker thread exists) and
// never destroyed. sigNeedUpdate and sigDownloadResult are raised on the HTTP worker thread and
// sigConnectServer on the link thread: their receivers must not touch widgets directly. Settings
// changes are announced by the settings object (core/settings_store.h), not here.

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
    xsignals::signal<void(int)> sigLoginStatus;  // LoginStatus values
    // Emitted on the HTTP worker thread: needed, offered version.
    xsignals::signal<void(bool, std::string)> sigNeedUpdate;
    // Emitted on the thread that reports the chat link's state.
    xsignals::signal<void(bool)> sigConnectServer;
    // Emitted on the HTTP worker thread once per finished request: URL, libcurl result (0 ok).
    xsignals::signal<void(std::string, int)> sigDownloadResult;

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
