/*
 * Runs the program's HTTP calls to the platform's services and makes or remakes the chat link.
 * Callers queue requests with Enqueue under m_queueMutex; workerLoop takes the whole queue each
 * round and transfers each request, collecting the answer in m_body. On success it runs the
 * request's handler, then reports the result through AssistantLogic's sigDownloadResult. The
 * version list handler chains the gift catalogue, whose handler merges gifts into m_gifts and
 * starts the icon thread once. Server addresses live in m_servers under m_stateMutex and are
 * shared by the first connect, the reconnector and the lookup answers.
 */
#include "web/network_proxy.h"

#include "core/assistant_logic.h"
#include "core/deploy_config.h"
#include "core/paths.h"
#include "link/room_service.h"
#include "log/console_trace.h"
#include "web/image_ops.h"
#include "web/room_service_requests.h"

#include <QDir>
#include <QFile>

#include <chrono>

// Only the four service hosts and the credentials are taken from the deploy settings; every other
// transfer option keeps WebServiceConfig's own value.
WebServiceConfig WebServiceConfig::FromDeploy() {
    const DeployConfig& deploy = Deploy();
    WebServiceConfig config;
    config.versionListHost = deploy.version_list_host;
    config.clientConfigHost = deploy.client_config_host;
    config.userPageHost = deploy.user_page_host;
    config.serverLookupHost = deploy.server_lookup_host;
    config.transfer.credentials = deploy.http_credentials;
    return config;
}

NetworkProxy::NetworkProxy(WebServiceConfig config, IRoomRequests* room)
    : m_config(std::move(config)), m_room(room) {
    EnsureCurlGlobalInit();
    // The reconnector calls back with the attempt number and its delay; OnLinkStatus starts it
    // after a loss, and the join cancels it.
    m_reconnector = std::make_unique<Reconnector>(
        [this](int attempt, int delayMs) { connectToFirstServer(attempt, delayMs); });
}

NetworkProxy::~NetworkProxy() {
    // The link thread may be reporting a status right now: wait for it and hear no more.
    disconnect_all();
    // Dropped before the threads stop, since its callback uses this object.
    m_reconnector.reset();
    {
        // A reply handler on the worker may be asking to start the icon thread right now.
        std::lock_guard<std::mutex> lock(m_threadMutex);
        // StartWorker and StartIconCache test this flag under the same lock, so no thread can
        // start after this point and miss the stops below.
        m_closing = true;
    }
    // Every transfer, a download on any thread included, ends within one poll.
    m_stop = true;
    stopThread(&m_iconThread);
    stopThread(&m_workerThread);
}

void NetworkProxy::stopThread(WorkerThread* thread) {
    if (!thread->running()) return;
    ConsoleTrace("[download] download thread destroy");
    // stop() reports whether the thread was joined; a thread that was not joined is only logged.
    const bool joined = thread->stop();
    ConsoleTrace("[download] download thread destroy finish");
    if (!joined) {
        // Never killed: a transfer sees the stop flag within one poll and ends by itself.
        ConsoleTrace("[download] download thread stop timeout %d",
                     static_cast<int>(reinterpret_cast<quintptr>(this)));
    }
}

// --- transport -------------------------------------------------------------------------------

void NetworkProxy::Enqueue(const std::string& url, ReplyHandler handler) {
    // Any thread may queue; the request waits until the worker's next round takes the queue.
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.push_back(Request{url, handler, {}});
}

void NetworkProxy::Enqueue(const std::string& url, BodyHandler handler) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.push_back(Request{url, nullptr, std::move(handler)});
}

void NetworkProxy::StartWorker() {
    std::lock_guard<std::mutex> lock(m_threadMutex);
    if (m_workerThread.running() || m_closing) return;
    m_workerThread.start("qx-http-worker", [this] { workerLoop(); });
}

/// Runs on the worker thread.
void NetworkProxy::workerLoop() {
    // Each round swaps the queue out, so m_queueMutex is never held during a transfer; a handler
    // that queues a follow-up (OnVersionList does) therefore takes the lock freely, and its
    // request runs in the next round.
    while (!m_workerThread.stopRequested()) {
        std::deque<Request> batch;
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            batch.swap(m_queue);
        }
        for (const Request& request : batch) {
            // Once a stop is asked, the rest of the batch is dropped without transfers or reports.
            if (m_workerThread.stopRequested()) return;
            transfer(request);
        }
        batch.clear();
        // A request queued during the wait starts in the next round, after up to 50 ms.
        m_workerThread.waitFor(std::chrono::milliseconds(50));
    }
}

/// Runs on the worker thread.
void NetworkProxy::transfer(const Request& request) {
    // m_body belongs to the worker's current transfer; the member handlers read it, so it holds
    // this request's answer only until the next transfer clears it.
    m_body.clear();
    const int result = HttpGet(
        request.url,
        [this](const char* data, std::size_t size) {
            m_body.append(data, size);
            return true;
        },
        optionsFor(request.url), &m_stop);
    if (m_stop) return;  // the owner is going away: nobody is left to hear the answer
    // The result is reported after the handlers, success or not, so a listener that hears 0 for a
    // user lookup already finds the uid set by OnUserLookup.
    if (result == 0) {
        // A request carries either a member handler reading m_body or a body handler given the
        // text; Enqueue sets only one.
        if (request.handler) (this->*request.handler)();
        if (request.bodyHandler) request.bodyHandler(m_body);
    }
    AssistantLogic::Instance()->sigDownloadResult(request.url, result);
}

// The basic credentials go to the platform's own services only, never to a host named in an
// answer (icon and portrait URLs can point anywhere).
TransferOptions NetworkProxy::optionsFor(const std::string& url) const {
    TransferOptions options = m_config.transfer;
    // A URL matches a host only as a whole prefix followed by the end, '/', '?' or '#': for a host
    // H, H + "/user/5" matches, but H + ".other/x" does not, since the next character is '.'.
    auto sameOrigin = [&url](const std::string& host) {
        // An empty host never matches; a zero-length compare would otherwise match every URL.
        if (host.empty() || url.compare(0, host.size(), host) != 0) return false;
        if (url.size() == host.size()) return true;
        const char next = url[host.size()];
        return next == '/' || next == '?' || next == '#';
    };
    if (!sameOrigin(m_config.versionListHost) && !sameOrigin(m_config.clientConfigHost) &&
        !sameOrigin(m_config.userPageHost) && !sameOrigin(m_config.serverLookupHost)) {
        options.credentials.clear();
    }
    return options;
}

// Runs on the calling thread, outside the queue, and reports no download result; it still ends
// when m_stop is set.
bool NetworkProxy::DownloadToFile(const std::string& url, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const int result = HttpGet(
        url,
        [&file](const char* data, std::size_t size) {
            // Returns false on a short write, for instance when the disk is full.
            return file.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
        },
        optionsFor(url), &m_stop);
    file.close();
    if (result != 0) file.remove();  // no half picture is left behind
    return result == 0;
}

void NetworkProxy::StartIconCache() {
    std::lock_guard<std::mutex> lock(m_threadMutex);
    // The icon pass runs once per proxy: later catalogue answers merge into m_gifts but start no
    // new pass.
    if (m_iconStarted || m_closing) return;
    m_iconStarted = true;
    m_iconThread.start("qx-icon-cache", [this] { iconLoop(); });
}

/// Runs on the icon thread.
void NetworkProxy::iconLoop() {
    // The list is copied under the lock so the downloads run without holding m_stateMutex, leaving
    // FindGift free meanwhile.
    std::vector<std::pair<int, std::string>> icons;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        for (const auto& [saleId, gift] : m_gifts) icons.emplace_back(saleId, gift.iconUrl);
    }
    for (const auto& [saleId, iconUrl] : icons) {
        if (m_stop) return;
        const QString folder = DataFolder();
        // A data folder that is missing and cannot be made ends the whole pass.
        if (!QDir(folder).exists() && !QDir().mkdir(folder)) return;
        const QString rawPath = folder + QString::number(saleId);
        // Paths over 255 characters and gifts with no icon URL are skipped.
        if (rawPath.size() > 255 || iconUrl.empty()) continue;
        if (DownloadToFile(iconUrl, rawPath)) {
            // The raw file stays and a 20 by 20 PNG is written beside it: sale id 42 gives the raw
            // file named "42" and the scaled one "42.png" in the folder.
            ScaleToPng(rawPath, rawPath + QStringLiteral(".png"), 20, 20);
        }
    }
}

// --- service calls ---------------------------------------------------------------------------

void NetworkProxy::EnqueueStartupRequests() {
    // The queue then holds the version list and the version check in that order; the catalogue,
    // queued by the version list's handler, runs in the following round.
    Enqueue(m_config.versionListHost + "/mshare/allversion?", &NetworkProxy::OnVersionList);
    CheckVersion();
}

void NetworkProxy::CheckVersion() {
    Enqueue(m_config.clientConfigHost + "/client/subtitle", &NetworkProxy::OnVersionCheck);
}

std::string NetworkProxy::UserLookupUrl(int shortNumber) const {
    return m_config.userPageHost + "/user/" + std::to_string(shortNumber) + "/?format=json";
}

void NetworkProxy::LookupUser(int shortNumber) {
    // Cleared before queueing, so no uid from an earlier lookup is read while this one is pending.
    AssistantLogic::Instance()->SetUid(0);
    Enqueue(UserLookupUrl(shortNumber), &NetworkProxy::OnUserLookup);
}

void NetworkProxy::ConnectChatServer() {
    // m_connected is set by OnLinkStatus; while it is true this does nothing.
    if (m_connected) return;
    connectToFirstServer(0, 0);
}

void NetworkProxy::connectToFirstServer(int attempt, int delayMs) {
    std::string first;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (!m_servers.empty()) first = m_servers.front();
    }
    // With no known address, a server lookup is queued; OnServerList connects to the first address
    // it returns.
    if (first.empty()) {
        if (attempt > 0) {
            ConsoleTrace("[download] reconnect attempt %d after %d ms: looking up a chat server",
                         attempt, delayMs);
        }
        Enqueue(m_config.serverLookupHost + "/mlbs/getmoblink", &NetworkProxy::OnServerList);
        return;
    }
    const HostPort target = SplitHostPort(first);
    if (attempt > 0) {
        ConsoleTrace("[download] reconnect attempt %d after %d ms: %s:%d", attempt, delayMs,
                     target.host.c_str(), target.port);
    }
    if (m_room) m_room->ConnectTo(target.host, target.port);
}

void NetworkProxy::Reconnect(int attempt, int delayMs, int serverIndex, bool lookUpFirst) {
    const auto connectToIndex = [this, attempt, delayMs, serverIndex] {
        std::string address;
        {
            std::lock_guard<std::mutex> lock(m_stateMutex);
            if (m_servers.empty()) return false;
            // The index wraps around the known list: with three addresses, index 4 picks the
            // second one.
            address = m_servers[static_cast<std::size_t>(serverIndex) % m_servers.size()];
        }
        const HostPort target = SplitHostPort(address);
        ConsoleTrace("[download] reconnect attempt %d after %d ms: %s:%d", attempt, delayMs,
                     target.host.c_str(), target.port);
        if (m_room) m_room->ConnectTo(target.host, target.port);
        return true;
    };
    // With no known address this falls through to a lookup even when lookUpFirst is false.
    if (!lookUpFirst && connectToIndex()) return;
    ConsoleTrace("[download] reconnect attempt %d after %d ms: looking up a chat server", attempt,
                 delayMs);
    /// The handler runs on the worker thread.
    Enqueue(m_config.serverLookupHost + "/mlbs/getmoblink",
            [this, connectToIndex](const std::string& body) {
                // An empty answer keeps the earlier list, so connectToIndex still has addresses;
                // if none are known at all, no connect is made.
                keepServers(ServersFromLookup(body));
                connectToIndex();
            });
}

GiftRecord NetworkProxy::FindGift(int saleId) const {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    const auto it = m_gifts.find(saleId);
    // An unknown sale id yields a default GiftRecord.
    return it == m_gifts.end() ? GiftRecord() : it->second;
}

std::vector<std::string> NetworkProxy::ServerAddresses() const {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_servers;
}

void NetworkProxy::keepServers(std::vector<std::string> servers) {
    // An answer naming nothing leaves the addresses known so far in place.
    if (servers.empty()) return;
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_servers = std::move(servers);
}

void NetworkProxy::SendUid(int sid, int cid, int uid) {
    if (m_room) m_room->SendUid(sid, cid, uid);
}

void NetworkProxy::SendUids(int sid, int cid, const std::vector<int>& uids) {
    if (m_room) m_room->SendUids(sid, cid, uids);
}

void NetworkProxy::RequestFollowInfo(int uid) {
    if (m_room) m_room->RequestFollowInfo(uid);
}

void NetworkProxy::SetKeepLinkUp(bool keep) {
    m_keepLinkUp = keep;
    // Pending reconnect attempts stop as soon as a room is no longer wanted.
    if (!keep) m_reconnector->Cancel();
}

void NetworkProxy::OnLinkStatus(int state, const std::string& /*text*/) {
    // Both the connected and the joined states count as connected.
    const bool connected = state == kLinkConnected || state == kLinkJoined;
    m_connected = connected;
    // A lost link would leave the room silent for good; connect again with backoff while the
    // user still wants a room. The attempts end once the server accepts the join.
    if (state == kLinkJoined) {
        m_reconnector->Cancel();
    } else if (state == kLinkLost && m_keepLinkUp) {
        ConsoleTrace("[download] chat link lost, connecting again");
        m_reconnector->Start();
    }
    // The assistant's connection signal goes out before sigLinkStatus.
    AssistantLogic::Instance()->sigConnectServer(connected);
    sigLinkStatus(state);
}

void NetworkProxy::OnVersionList() {
    // With no catalogue URL in the list, no catalogue is fetched and the icon pass never starts.
    if (const auto url = CatalogueUrlFromVersionList(m_body)) {
        Enqueue(*url, &NetworkProxy::OnGiftCatalogue);
    }
}

void NetworkProxy::OnGiftCatalogue() {
    GiftCatalogue parsed;
    // An answer that does not parse leaves the known gifts unchanged.
    if (!ParseGiftCatalogue(m_body, &parsed)) return;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        // Gifts with the same sale id are replaced; all others are kept.
        for (auto& [saleId, gift] : parsed) m_gifts[saleId] = std::move(gift);
    }
    StartIconCache();
}

void NetworkProxy::OnVersionCheck() {
    if (const auto answer = ParseVersionCheck(m_body)) {
        AssistantLogic::Instance()->sigNeedUpdate(answer->needed, answer->version);
    }
}

void NetworkProxy::OnUserLookup() {
    const auto uid = UidFromUserLookup(m_body);
    // Without a uid in the answer, the uid stays 0 from LookupUser; a uid of 0 is stored but asks
    // for no user information.
    if (!uid) return;
    AssistantLogic::Instance()->SetUid(*uid);
    if (*uid != 0) SendUid(frame::kSidLogin, frame::kCidUserInfo, *uid);
}

void NetworkProxy::OnServerList() {
    std::vector<std::string> servers = ServersFromLookup(m_body);
    if (servers.empty()) return;
    // The target is read before the list is moved into m_servers.
    const HostPort target = SplitHostPort(servers.front());
    keepServers(std::move(servers));
    if (m_room) m_room->ConnectTo(target.host, target.port);
}

NetworkProxy* NetworkProxy::Instance() {
    // Created on the window thread before any worker exists; destroyed at process exit, which
    // stops its threads with bounded waits.
    static RoomServiceRequests requests(RoomService::instance());
    static NetworkProxy proxy(WebServiceConfig::FromDeploy(), &requests);
    // The wiring runs once, on the first call: the status subscription and the startup requests.
    static const bool wired = [] {
        RoomService::instance()->statusSignal.connect(&proxy, &NetworkProxy::OnLinkStatus);
        proxy.EnqueueStartupRequests();
        return true;
    }();
    (void)wired;
    return &proxy;
}
