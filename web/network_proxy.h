#pragma once
// NetworkProxy: the client of the platform's HTTP services. A queue of GET requests served in
// order by the worker thread ("http worker"), each answer handed to the reply handler that came
// with it; blocking downloads; the gift-icon cache filled by the icon thread ("icon cache"); the
// service calls (version list -> gift catalogue -> icons, update check, user lookup, chat-server
// lookup) and the chat link's state, with reconnecting after a lost link.
//
// The program's instance is created by Instance() on the window thread and destroyed at process
// exit; destruction stops the icon thread, then the worker, each with a bounded wait.

#include "core/xsignals.h"
#include "web/http_transfer.h"
#include "web/reconnector.h"
#include "web/room_requests.h"
#include "web/web_replies.h"
#include "worker/worker_thread.h"

#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct WebServiceConfig {
    std::string versionListHost;  // base URLs: scheme, host, port; no trailing "/"
    std::string clientConfigHost;
    std::string userPageHost;
    std::string serverLookupHost;
    TransferOptions transfer;  // credentials and time-outs

    // The deployment configuration's hosts and credentials.
    static WebServiceConfig FromDeploy();
};

class NetworkProxy : public sigslot::has_slots {
public:
    using ReplyHandler = void (NetworkProxy::*)();
    using BodyHandler = std::function<void(const std::string& body)>;

    // The program's instance, talking to RoomService. Created on first use (window thread): it
    // listens to the room service's status and queues the version-list and update-check requests.
    static NetworkProxy* Instance();

    // `room` is not owned and must outlive the proxy.
    NetworkProxy(WebServiceConfig config, IRoomRequests* room);
    ~NetworkProxy() override;
    NetworkProxy(const NetworkProxy&) = delete;
    NetworkProxy& operator=(const NetworkProxy&) = delete;

    // --- transport ---------------------------------------------------------------------------
    // Appends a request; any thread, reply handlers included (served in the next pass).
    void Enqueue(const std::string& url, ReplyHandler handler = nullptr);
    void Enqueue(const std::string& url, BodyHandler handler);
    // Starts the worker unless it runs already.
    void StartWorker();
    // Blocking: fetches `url` into the file at `path` (created or truncated). True on success; a
    // failed transfer removes the partial file.
    bool DownloadToFile(const std::string& url, const QString& path);
    // Starts the icon thread once per run; later calls do nothing.
    void StartIconCache();
    // The body of the transfer whose handler is running. Worker thread only.
    const std::string& ResponseBody() const { return m_body; }

    // --- service calls -----------------------------------------------------------------------
    void EnqueueStartupRequests();  // the version list, then the update check
    void CheckVersion();
    // Sets the controller's host user id to 0, then queues the lookup of the short number.
    void LookupUser(int shortNumber);
    std::string UserLookupUrl(int shortNumber) const;
    // Nothing while connected; else connects to the first known server, or looks one up.
    void ConnectChatServer();
    // One reconnect attempt chosen by the caller (the login flow): connects to the known address
    // at `serverIndex` (taken modulo their number, so a growing index walks the whole answer),
    // running the server lookup first when `lookUpFirst` or when none is known. Writes the
    // attempt's console line. Any thread.
    void Reconnect(int attempt, int delayMs, int serverIndex, bool lookUpFirst);
    GiftRecord FindGift(int saleId) const;
    // The last server lookup's answer, in its order.
    std::vector<std::string> ServerAddresses() const;
    bool IsConnected() const { return m_connected; }

    // Requests forwarded to the room service unchanged.
    void SendUid(int sid, int cid, int uid);
    void SendUids(int sid, int cid, const std::vector<int>& uids);
    void RequestFollowInfo(int uid);
    IRoomRequests* Room() const { return m_room; }

    // Whether a lost link is connected again: on while a lookup runs or a room is joined (the
    // login flow switches it). Turning it off ends attempts in progress.
    void SetKeepLinkUp(bool keep);

    /// Called with the room service's status: runs on the link thread.
    void OnLinkStatus(int state, const std::string& text);
    /// Emitted on the link thread with every status code, after sigConnectServer.
    xsignals::signal<void(int)> sigLinkStatus;

    // Reply handlers: run on the worker thread and read ResponseBody().
    void OnVersionList();
    void OnGiftCatalogue();
    void OnVersionCheck();
    void OnUserLookup();
    void OnServerList();

private:
    struct Request {
        std::string url;
        ReplyHandler handler = nullptr;
        BodyHandler bodyHandler;
    };

    void workerLoop();
    void iconLoop();
    void transfer(const Request& request);
    TransferOptions optionsFor(const std::string& url) const;
    // attempt 0 is an ordinary connect; reconnect attempts count from 1 and write a console line.
    void connectToFirstServer(int attempt, int delayMs);
    // Replaces the known addresses with a lookup's answer; an empty answer changes nothing.
    void keepServers(std::vector<std::string> servers);
    // Stops one of the two threads with the default bound, with its console lines.
    void stopThread(WorkerThread* thread);

    const WebServiceConfig m_config;
    IRoomRequests* const m_room;

    std::atomic<bool> m_connected{false};
    mutable std::mutex m_stateMutex;     // guards the server addresses and the gift catalogue
    std::vector<std::string> m_servers;  // the last lookup's answer, in its order
    GiftCatalogue m_gifts;
    std::string m_body;  // worker thread only

    std::mutex m_threadMutex;  // guards the two thread objects and the flags below
    WorkerThread m_iconThread;
    WorkerThread m_workerThread;
    bool m_iconStarted = false;
    bool m_closing = false;  // set by the destructor: no thread starts any more
    // Set by the destructor; every transfer watches it, downloads on other threads included.
    std::atomic<bool> m_stop{false};

    std::mutex m_queueMutex;  // guards the request queue only
    std::deque<Request> m_queue;

    std::atomic<bool> m_keepLinkUp{false};
    std::unique_ptr<Reconnector> m_reconnector;
};
