/*
 * Provides one shared AssistantLogic that holds login state for several threads: the room pair,
 * host info and newest version sit behind m_textMutex, and usage events go to the installed
 * reporter under a mutex of their own.
 */
#include "core/assistant_logic.h"

AssistantLogic* AssistantLogic::Instance() {
    // Never destroyed: worker threads may still emit on it while the process exits.
    static AssistantLogic* const instance = new AssistantLogic;
    return instance;
}

void AssistantLogic::SetRoom(int roomId, int channelId) {
    std::lock_guard<std::mutex> lock(m_textMutex);  // keeps the pair consistent
    m_roomId = roomId;
    m_channelId = channelId;
}

void AssistantLogic::GetRoom(int* roomId, int* channelId) const {
    // Takes the same lock as SetRoom, so a reader never gets a new room id paired with an old
    // channel id. Either pointer may be null to skip that value.
    std::lock_guard<std::mutex> lock(m_textMutex);
    if (roomId) *roomId = m_roomId;
    if (channelId) *channelId = m_channelId;
}

void AssistantLogic::SetHostInfo(const HostInfo& info) {
    std::lock_guard<std::mutex> lock(m_textMutex);
    m_hostInfo = info;
}

HostInfo AssistantLogic::GetHostInfo() const {
    std::lock_guard<std::mutex> lock(m_textMutex);
    return m_hostInfo;
}

void AssistantLogic::SetNewestVersion(const std::string& version) {
    std::lock_guard<std::mutex> lock(m_textMutex);
    m_newestVersion = version;
}

std::string AssistantLogic::GetNewestVersion() const {
    std::lock_guard<std::mutex> lock(m_textMutex);
    return m_newestVersion;
}

void AssistantLogic::SetUsageReporter(std::unique_ptr<IUsageReporter> reporter) {
    std::lock_guard<std::mutex> lock(m_reporterMutex);
    m_reporter = std::move(reporter);
}

void AssistantLogic::ReportEvent(const std::string& eventId, const std::string& value,
                                 const std::string& extra) {
    // The reporter is called with the lock held, so replacing it waits for an event in flight. Its
    // ReportEvent must not call back into these two methods.
    std::lock_guard<std::mutex> lock(m_reporterMutex);
    if (m_reporter) m_reporter->ReportEvent(eventId, value, "-2", extra);
}
